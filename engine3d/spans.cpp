// Span fillers: paint one row of the current triangle between the ends its edges left
// in scan, interpolating the attributes per pixel. Textures tile (masks), lightmap
// saturates without a branch, and columns are clipped to 0..319 whatever the ends.
#include <cstdint>
#include <cstring>

#include "engine3d/draw.h"
#include "engine3d/engine_setup.h"
#include "engine3d/wrap.h"
#include "main/shared_tables.h"
#include "video/path_table.h"

#if defined(QUILLON_X86_PATHS)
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

void env_rows_plain(int miny, int maxy, TOBJECT* obj) {
    for (int y = miny; y <= maxy; y++)
        if (scan[y].lx <= 0x13FFFFF) fill<a_env>(y, obj);
}

#if defined(QUILLON_X86_PATHS)
// The textured Gouraud span four pixels a step. The three increments come from one
// double division: the quotient of two 32-bit integers, rounded to double, never
// crosses an integer, so truncating it gives the integer division (INT_MIN / -1
// converts to INT_MIN, the wrapped result). Lane k starts at the left value plus k
// increments, which is k wrapping additions. lightmap is clamp(j - 128, 0, 255), so the
// saturating packs give its entries without a lookup. The texels are fetched one by
// one: a gather costs this kind of CPU more than the four loads.
struct gouraud_consts {
    const unsigned char* texture;
    unsigned char* dest;
    int texmaxx, texmaxy, texrow;
};

gouraud_consts gouraud_consts_of(const TOBJECT* obj) {
    return {obj->texture, dest_3d, obj->texwidth - 1, obj->texheight - 1, (obj->texwidthbits + 2) & 31};
}

__attribute__((target("avx2"))) inline uint32_t texel_word(const unsigned char* texture, uint32_t offset) {
    uint32_t w;
    std::memcpy(&w, texture + offset, 4);   // bytes 0..2 and the unused byte 3
    return w;
}

// lightmap entry ((b + byte) & 511), before the clamp.
__attribute__((target("avx2"))) inline __m128i light_sse(__m128i b, __m128i byte) {
    return _mm_sub_epi32(_mm_and_si128(_mm_add_epi32(b, byte), _mm_set1_epi32(511)), _mm_set1_epi32(128));
}

// Four pixels of one span's planes, red, green and blue words in px, stored over the
// n (1 or more) columns from d on: all four, or the last one to three over the bytes
// that are there, a word from the pixel's own row or byte by byte at the row's end.
__attribute__((target("avx2"))) inline void store4(unsigned char* d, int x, int n, __m128i px) {
    if (n >= 4) {
        const uint32_t pr = static_cast<uint32_t>(_mm_cvtsi128_si32(px));
        const uint32_t pg = static_cast<uint32_t>(_mm_extract_epi32(px, 1));
        const uint32_t pb = static_cast<uint32_t>(_mm_extract_epi32(px, 2));
        std::memcpy(d, &pr, 4), std::memcpy(d + 64000, &pg, 4), std::memcpy(d + 128000, &pb, 4);
    } else if (x + 4 <= 320) {
        const __m128i lane4 = _mm_setr_epi8(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3);
        const __m128i keep = _mm_cmplt_epi8(lane4, _mm_set1_epi8(static_cast<char>(n)));
        uint32_t wr, wg, wb;
        std::memcpy(&wr, d, 4), std::memcpy(&wg, d + 64000, 4), std::memcpy(&wb, d + 128000, 4);
        const __m128i old = _mm_setr_epi32(static_cast<int>(wr), static_cast<int>(wg), static_cast<int>(wb), 0);
        const __m128i out = _mm_blendv_epi8(old, px, keep);
        wr = static_cast<uint32_t>(_mm_cvtsi128_si32(out));
        wg = static_cast<uint32_t>(_mm_extract_epi32(out, 1));
        wb = static_cast<uint32_t>(_mm_extract_epi32(out, 2));
        std::memcpy(d, &wr, 4), std::memcpy(d + 64000, &wg, 4), std::memcpy(d + 128000, &wb, 4);
    } else {
        alignas(16) unsigned char out[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(out), px);
        for (int k = 0; k < n; k++) d[k] = out[k], d[64000 + k] = out[4 + k], d[128000 + k] = out[8 + k];
    }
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
    __m128i vals = _mm_setr_epi32(s.lu, s.lv, s.lgouraud_lum, 0);
    if (minx < 0) {
        if (maxx <= 0) return;
        vals = _mm_add_epi32(vals, _mm_mullo_epi32(incs, _mm_set1_epi32(wneg(minx))));
        minx = 0;
    }
    if (maxx > 319) maxx = 319;
    if (minx > maxx) return;

    const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i iu = _mm_shuffle_epi32(incs, 0x00), iv = _mm_shuffle_epi32(incs, 0x55);
    const __m128i ig = _mm_shuffle_epi32(incs, 0xAA);
    __m128i u = _mm_add_epi32(_mm_shuffle_epi32(vals, 0x00), _mm_mullo_epi32(iu, lane));
    __m128i v = _mm_add_epi32(_mm_shuffle_epi32(vals, 0x55), _mm_mullo_epi32(iv, lane));
    __m128i g = _mm_add_epi32(_mm_shuffle_epi32(vals, 0xAA), _mm_mullo_epi32(ig, lane));
    const __m128i u4 = _mm_slli_epi32(iu, 2), v4 = _mm_slli_epi32(iv, 2), g4 = _mm_slli_epi32(ig, 2);
    const __m128i bytes = _mm_set1_epi32(255);
    const __m128i texmaxx = _mm_set1_epi32(c.texmaxx), texmaxy = _mm_set1_epi32(c.texmaxy);
    const __m128i texrow = _mm_cvtsi32_si128(c.texrow);

    unsigned char* d = c.dest + mul320[y] + minx;
    for (int x = minx; x <= maxx; x += 4, d += 4) {
        const __m128i off = _mm_add_epi32(_mm_sll_epi32(_mm_and_si128(_mm_srai_epi32(v, 16), texmaxy), texrow),
                                          _mm_slli_epi32(_mm_and_si128(_mm_srai_epi32(u, 16), texmaxx), 2));
        const __m128i t = _mm_setr_epi32(
            static_cast<int>(texel_word(c.texture, static_cast<uint32_t>(_mm_cvtsi128_si32(off)))),
            static_cast<int>(texel_word(c.texture, static_cast<uint32_t>(_mm_extract_epi32(off, 1)))),
            static_cast<int>(texel_word(c.texture, static_cast<uint32_t>(_mm_extract_epi32(off, 2)))),
            static_cast<int>(texel_word(c.texture, static_cast<uint32_t>(_mm_extract_epi32(off, 3)))));
        const __m128i b = _mm_srai_epi32(g, 16);
        const __m128i r = light_sse(b, _mm_and_si128(t, bytes));
        const __m128i gr = light_sse(b, _mm_and_si128(_mm_srli_epi32(t, 8), bytes));
        const __m128i bl = light_sse(b, _mm_and_si128(_mm_srli_epi32(t, 16), bytes));
        // Four pixels of each plane in one word: red, green, blue, blue.
        const __m128i px = _mm_packus_epi16(_mm_packs_epi32(r, gr), _mm_packs_epi32(bl, bl));
        store4(d, x, maxx - x + 1, px);
        u = _mm_add_epi32(u, u4), v = _mm_add_epi32(v, v4), g = _mm_add_epi32(g, g4);
    }
}

__attribute__((target("avx2"))) void gouraud_row_avx2(int y, TOBJECT* obj) { gouraud_span_avx2(y, gouraud_consts_of(obj)); }

__attribute__((target("avx2"))) void gouraud_rows_avx2(int miny, int maxy, TOBJECT* obj) {
    const gouraud_consts c = gouraud_consts_of(obj);
    for (int y = miny; y <= maxy; y++)
        if (scan[y].lx <= 0x13FFFFF) gouraud_span_avx2(y, c);
}

// The environment-mapped span four pixels a step, as the Gouraud one: the two
// increments from one double division, lane k k increments on, the texels' words
// fetched one by one and their first three bytes sorted into the planes.
struct env_consts {
    const unsigned char* envmap;
    unsigned char* dest;
    int mask1, mask2, envrow;
};

env_consts env_consts_of(const TOBJECT* obj) {
    return {obj->envmap, dest_3d, obj->envwidth - 1, obj->envheight - 1, (obj->envwidthbits + 2) & 31};
}

__attribute__((target("avx2"))) inline void env_span_avx2(int y, const env_consts& c) {
    const TSCAN& s = scan[y];
    int minx = s.lx >> 16;
    int maxx = s.rx >> 16;
    const int divi = wsub(maxx, minx);
    if (divi == 0) return;
    const __m128d diffs = _mm_cvtepi32_pd(_mm_setr_epi32(wsub(s.renvu, s.lenvu), wsub(s.renvv, s.lenvv), 0, 0));
    const __m128i incs = _mm_cvttpd_epi32(_mm_div_pd(diffs, _mm_set1_pd(divi)));
    __m128i vals = _mm_setr_epi32(s.lenvu, s.lenvv, 0, 0);
    if (minx < 0) {
        if (maxx <= 0) return;
        vals = _mm_add_epi32(vals, _mm_mullo_epi32(incs, _mm_set1_epi32(wneg(minx))));
        minx = 0;
    }
    if (maxx > 319) maxx = 319;
    if (minx > maxx) return;

    const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i iu = _mm_shuffle_epi32(incs, 0x00), iv = _mm_shuffle_epi32(incs, 0x55);
    __m128i u = _mm_add_epi32(_mm_shuffle_epi32(vals, 0x00), _mm_mullo_epi32(iu, lane));
    __m128i v = _mm_add_epi32(_mm_shuffle_epi32(vals, 0x55), _mm_mullo_epi32(iv, lane));
    const __m128i u4 = _mm_slli_epi32(iu, 2), v4 = _mm_slli_epi32(iv, 2);
    const __m128i mask1 = _mm_set1_epi32(c.mask1), mask2 = _mm_set1_epi32(c.mask2);
    const __m128i envrow = _mm_cvtsi32_si128(c.envrow);
    // Bytes 0, 1 and 2 of the four words: the red, green and blue words.
    const __m128i planes = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, -1, -1, -1, -1);

    unsigned char* d = c.dest + mul320[y] + minx;
    for (int x = minx; x <= maxx; x += 4, d += 4) {
        const __m128i off = _mm_add_epi32(_mm_sll_epi32(_mm_and_si128(_mm_srai_epi32(v, 16), mask2), envrow),
                                          _mm_slli_epi32(_mm_and_si128(_mm_srai_epi32(u, 16), mask1), 2));
        const __m128i t = _mm_setr_epi32(
            static_cast<int>(texel_word(c.envmap, static_cast<uint32_t>(_mm_cvtsi128_si32(off)))),
            static_cast<int>(texel_word(c.envmap, static_cast<uint32_t>(_mm_extract_epi32(off, 1)))),
            static_cast<int>(texel_word(c.envmap, static_cast<uint32_t>(_mm_extract_epi32(off, 2)))),
            static_cast<int>(texel_word(c.envmap, static_cast<uint32_t>(_mm_extract_epi32(off, 3)))));
        store4(d, x, maxx - x + 1, _mm_shuffle_epi8(t, planes));
        u = _mm_add_epi32(u, u4), v = _mm_add_epi32(v, v4);
    }
}

__attribute__((target("avx2"))) void env_row_avx2(int y, TOBJECT* obj) { env_span_avx2(y, env_consts_of(obj)); }

__attribute__((target("avx2"))) void env_rows_avx2(int miny, int maxy, TOBJECT* obj) {
    const env_consts c = env_consts_of(obj);
    for (int y = miny; y <= maxy; y++)
        if (scan[y].lx <= 0x13FFFFF) env_span_avx2(y, c);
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
#if defined(QUILLON_X86_PATHS)
    {"avx2", path_has_avx2, gouraud_row_avx2, gouraud_rows_avx2},
#endif
};

constinit path_table<gouraud_path> gouraud_table(gouraud_paths_table);

const gouraud_path env_paths_table[] = {
    {"plain", path_always, fill<a_env>, env_rows_plain},
#if defined(QUILLON_X86_PATHS)
    {"avx2", path_has_avx2, env_row_avx2, env_rows_avx2},
#endif
};

constinit path_table<gouraud_path> env_table(env_paths_table);

}  // namespace

std::vector<const char*> dis_linea_texture_gouraud_paths() { return gouraud_table.names(); }

bool dis_linea_texture_gouraud_path_select(const char* name) { return gouraud_table.select(name); }

const char* dis_linea_texture_gouraud_path_current() { return gouraud_table.current().name; }

void dis_linee_texture_gouraud(int miny, int maxy, TOBJECT* obj) { gouraud_table.current().rows(miny, maxy, obj); }

void dis_linea_texture(int y, TOBJECT* obj) { fill<a_tex>(y, obj); }
void dis_linea_texture_gouraud(int y, TOBJECT* obj) { gouraud_table.current().row(y, obj); }
void dis_linea_env(int y, TOBJECT* obj) { env_table.current().row(y, obj); }

void dis_linee_env(int miny, int maxy, TOBJECT* obj) { env_table.current().rows(miny, maxy, obj); }

std::vector<const char*> dis_linea_env_paths() { return env_table.names(); }

bool dis_linea_env_path_select(const char* name) { return env_table.select(name); }

const char* dis_linea_env_path_current() { return env_table.current().name; }
void dis_linea_texture_env(int y, TOBJECT* obj) { fill<a_tex | a_env>(y, obj); }
void dis_linea_texture_zbuf(int y, TOBJECT* obj) { fill<a_tex | a_zbuf>(y, obj); }
