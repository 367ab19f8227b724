// Span fillers: paint one row of the current triangle between the ends its edges left
// in scan, interpolating the attributes per pixel. Textures tile (masks), lightmap
// saturates without a branch, and columns are clipped to 0..319 whatever the ends.
#include <cstdint>

#include "engine3d/draw.h"
#include "engine3d/engine_setup.h"
#include "engine3d/wrap.h"
#include "main/shared_tables.h"
#include "video/path_table.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define QUILLON_SPANS_X86 1
#include <immintrin.h>
#endif

namespace {

enum attr : unsigned { a_tex = 1, a_gour = 2, a_env = 4, a_zbuf = 8 };

struct walk {
    int val, inc;
    void start(int l, int r, int divi) {
        val = l;
        inc = wdiv(wsub(r, l), divi);
    }
    void skip(int cols) { val = wadd(val, wmul(inc, cols)); }
    void step() { val = wadd(val, inc); }
};

template <unsigned A>
void fill(int y, TOBJECT* obj) {
    const TSCAN& s = scan[y];
    int minx = s.lx >> 16;
    int maxx = s.rx >> 16;
    const int divi = wsub(maxx, minx);
    if (divi == 0) return;   // both ends in one column: the apex row stays empty

    walk u, v, eu, ev, g, z;
    if constexpr ((A & a_tex) != 0) u.start(s.lu, s.ru, divi), v.start(s.lv, s.rv, divi);
    if constexpr ((A & a_env) != 0) eu.start(s.lenvu, s.renvu, divi), ev.start(s.lenvv, s.renvv, divi);
    if constexpr ((A & a_gour) != 0) g.start(s.lgouraud_lum, s.rgouraud_lum, divi);
    if constexpr ((A & a_zbuf) != 0) z.start(s.lzdist, s.rzdist, divi);
    auto each = [&](auto&& fn) {
        if constexpr ((A & a_tex) != 0) fn(u), fn(v);
        if constexpr ((A & a_env) != 0) fn(eu), fn(ev);
        if constexpr ((A & a_gour) != 0) fn(g);
        if constexpr ((A & a_zbuf) != 0) fn(z);
    };

    if (minx < 0) {
        if (maxx <= 0) return;
        const int cols = wneg(minx);
        each([&](walk& w) { w.skip(cols); });
        minx = 0;
    }
    if (maxx > 319) maxx = 319;
    if (minx > maxx) return;

    const unsigned char* texture = obj->texture;
    const int texmaxx = obj->texwidth - 1, texmaxy = obj->texheight - 1;
    const int texrow = (obj->texwidthbits + 2) & 31;
    const unsigned char* envmap = obj->envmap;
    const int mask1 = obj->envwidth - 1, mask2 = obj->envheight - 1;
    const int envrow = (obj->envwidthbits + 2) & 31;

    const unsigned row = mul320[y];
    unsigned char* d = dest_3d + row + minx;
    for (int x = minx; x <= maxx; x++, d++) {
        const unsigned char* t = nullptr;
        const unsigned char* e = nullptr;
        if constexpr ((A & a_tex) != 0)
            t = texture + ((static_cast<uint32_t>((v.val >> 16) & texmaxy) << texrow) +
                           static_cast<uint32_t>((u.val >> 16) & texmaxx) * 4u);
        if constexpr ((A & a_env) != 0)
            e = envmap + ((static_cast<uint32_t>((ev.val >> 16) & mask2) << envrow) +
                          static_cast<uint32_t>((eu.val >> 16) & mask1) * 4u);
        if constexpr (A == a_tex) {
            d[0] = t[0], d[64000] = t[1], d[128000] = t[2];
        } else if constexpr (A == (a_tex | a_gour)) {
            // Brightness 128 is neutral; the mask only matters for wrapped edge values.
            const int b = g.val >> 16;
            d[0] = lightmap[(b + t[0]) & 511];
            d[64000] = lightmap[(b + t[1]) & 511];
            d[128000] = lightmap[(b + t[2]) & 511];
        } else if constexpr (A == a_env) {
            d[0] = e[0], d[64000] = e[1], d[128000] = e[2];
        } else if constexpr (A == (a_tex | a_env)) {
            d[0] = lightmap[e[0] + t[0]];
            d[64000] = lightmap[e[1] + t[1]];
            d[128000] = lightmap[e[2] + t[2]];
        } else if constexpr (A == (a_tex | a_zbuf)) {
            int& zb = zbuffer[row + static_cast<unsigned>(x)];
            if (z.val < zb) {
                d[0] = t[0], d[64000] = t[1], d[128000] = t[2];
                zb = z.val;
            }
        }
        each([](walk& w) { w.step(); });
    }
}

// The rows of one triangle, one call to the filler each where the left end lies left of
// column 320 (rows no edge reached hold 0x7FFFFFFF and fail the same test).
void gouraud_rows_plain(int miny, int maxy, TOBJECT* obj) {
    for (int y = miny; y <= maxy; y++)
        if (scan[y].lx <= 0x13FFFFF) fill<a_tex | a_gour>(y, obj);
}

#if defined(QUILLON_SPANS_X86)
// The same span with its three increments from one vector division in double: the
// quotient of two 32-bit integers rounded to double never crosses an integer, so
// truncating it gives the integer division exactly (and INT_MIN / -1 converts to
// INT_MIN, the wrapped result). Three integer divisions were most of a span's time.
struct gouraud_consts {
    const unsigned char* texture;
    unsigned char* dest;
    int texmaxx, texmaxy, texrow;
};

gouraud_consts gouraud_consts_of(const TOBJECT* obj) {
    return {obj->texture, dest_3d, obj->texwidth - 1, obj->texheight - 1, (obj->texwidthbits + 2) & 31};
}

__attribute__((target("avx2"))) inline void gouraud_span_avx2(int y, const gouraud_consts& c) {
    const TSCAN& s = scan[y];
    int minx = s.lx >> 16;
    int maxx = s.rx >> 16;
    const int divi = wsub(maxx, minx);
    if (divi == 0) return;   // both ends in one column: the apex row stays empty
    const __m256d diffs = _mm256_cvtepi32_pd(_mm_setr_epi32(wsub(s.ru, s.lu), wsub(s.rv, s.lv),
                                                            wsub(s.rgouraud_lum, s.lgouraud_lum), 0));
    const __m128i incs = _mm256_cvttpd_epi32(_mm256_div_pd(diffs, _mm256_set1_pd(divi)));
    const int iu = _mm_cvtsi128_si32(incs), iv = _mm_extract_epi32(incs, 1), ig = _mm_extract_epi32(incs, 2);
    int u = s.lu, v = s.lv, g = s.lgouraud_lum;
    if (minx < 0) {
        if (maxx <= 0) return;
        const int cols = wneg(minx);
        u = wadd(u, wmul(iu, cols)), v = wadd(v, wmul(iv, cols)), g = wadd(g, wmul(ig, cols));
        minx = 0;
    }
    if (maxx > 319) maxx = 319;
    if (minx > maxx) return;
    unsigned char* d = c.dest + mul320[y] + minx;
    for (int x = minx; x <= maxx; x++, d++) {
        const unsigned char* t = c.texture + ((static_cast<uint32_t>((v >> 16) & c.texmaxy) << c.texrow) +
                                              static_cast<uint32_t>((u >> 16) & c.texmaxx) * 4u);
        const int b = g >> 16;
        d[0] = lightmap[(b + t[0]) & 511];
        d[64000] = lightmap[(b + t[1]) & 511];
        d[128000] = lightmap[(b + t[2]) & 511];
        u = wadd(u, iu), v = wadd(v, iv), g = wadd(g, ig);
    }
}

__attribute__((target("avx2"))) void gouraud_row_avx2(int y, TOBJECT* obj) { gouraud_span_avx2(y, gouraud_consts_of(obj)); }

__attribute__((target("avx2"))) void gouraud_rows_avx2(int miny, int maxy, TOBJECT* obj) {
    const gouraud_consts c = gouraud_consts_of(obj);
    for (int y = miny; y <= maxy; y++)
        if (scan[y].lx <= 0x13FFFFF) gouraud_span_avx2(y, c);
}
#endif

struct gouraud_path {
    const char* name;
    bool (*runs)();
    void (*row)(int y, TOBJECT* obj);
    void (*rows)(int miny, int maxy, TOBJECT* obj);
};

const gouraud_path gouraud_paths_table[] = {
    {"plain", path_always, fill<a_tex | a_gour>, gouraud_rows_plain},
#if defined(QUILLON_SPANS_X86)
    {"avx2", path_has_avx2, gouraud_row_avx2, gouraud_rows_avx2},
#endif
};

constinit path_table<gouraud_path> gouraud_table(gouraud_paths_table);

}  // namespace

std::vector<const char*> dis_linea_texture_gouraud_paths() { return gouraud_table.names(); }

bool dis_linea_texture_gouraud_path_select(const char* name) { return gouraud_table.select(name); }

const char* dis_linea_texture_gouraud_path_current() { return gouraud_table.current().name; }

void dis_linee_texture_gouraud(int miny, int maxy, TOBJECT* obj) { gouraud_table.current().rows(miny, maxy, obj); }

void dis_linea_texture(int y, TOBJECT* obj) { fill<a_tex>(y, obj); }
void dis_linea_texture_gouraud(int y, TOBJECT* obj) { gouraud_table.current().row(y, obj); }
void dis_linea_env(int y, TOBJECT* obj) { fill<a_env>(y, obj); }
void dis_linea_texture_env(int y, TOBJECT* obj) { fill<a_tex | a_env>(y, obj); }
void dis_linea_texture_zbuf(int y, TOBJECT* obj) { fill<a_tex | a_zbuf>(y, obj); }
