// Ray-cast tunnel: one ray per 8x8 block corner is intersected exactly with a cylinder
// around the camera; each block is filled by bilinear interpolation of its corners'
// texture coordinates and fog depth. The wall texture is animated every frame.
#include "fx/raycast_tunnel.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "fx/texels.h"
#include "main/music.h"
#include "main/shared_tables.h"
#include "video/frames.h"
#include "video/path_table.h"

rayinfo ray[1000];
int def1[256];

void calcdist(int* d) {
    for (int k = 0; k < 256; ++k)
        d[k] = static_cast<int>(48 * std::cos(3.141592 * k / 128) + 32 * std::cos(2 * 3.141592 * k / 128) +
                                24 * std::sin(3 * 3.141592 * k / 128));
}

void DoTexture_plain(const int* map, const unsigned char* tex, unsigned char* textmap, int cnt, const int* def1) {
    // Texture offsets wrap at 65536; unsigned arithmetic keeps that free of overflow.
    const unsigned c = static_cast<unsigned>(cnt);
    const unsigned cn1 = 256u * c - static_cast<unsigned>(cnt >> 1);
    const unsigned char* grid = tex + 65536;
    unsigned char* work = textmap + 65536;
    for (unsigned o = 0; o < 65536; ++o) {
        const unsigned m = static_cast<unsigned>(map[o]);
        const int value = grid[o] - tex[(m + c) & 65535u] - tex[(m + cn1) & 65535u];
        work[o] = static_cast<unsigned char>(value < 0 ? 0 : value);
    }
    // The shift runs on into the next row of the work texture instead of wrapping
    // within the row.
    for (unsigned y = 0; y < 256; ++y) {
        const unsigned s = static_cast<unsigned>(def1[(c + y) & 255u]) & 255u;
        for (unsigned x = 0; x < 256; ++x) textmap[256 * y + x] = work[(256 * y + x + s) & 65535u];
    }
}

#if defined(QUILLON_X86_PATHS) || defined(QUILLON_WASM_PATHS)
namespace {

void DoTexture_vec(const int* map, const unsigned char* tex, unsigned char* textmap, int cnt, const int* def1) {
    const unsigned c = static_cast<unsigned>(cnt);
    const unsigned cn1 = 256u * c - static_cast<unsigned>(cnt >> 1);
    const unsigned char* grid = tex + 65536;
    unsigned char* work = textmap + 65536;
    // Two saturating byte subtractions clamp at 0 exactly as the plain difference of
    // the three does.
    for (unsigned o = 0; o < 65536; o += 16) {
        const fx::bytes16 a = fx::texels16(map + o, tex, c);
        const fx::bytes16 b = fx::texels16(map + o, tex, cn1);
#if defined(QUILLON_X86_PATHS)
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(grid + o));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(work + o), _mm_subs_epu8(_mm_subs_epu8(g, a), b));
#else
        wasm_v128_store(work + o, wasm_u8x16_sub_sat(wasm_u8x16_sub_sat(wasm_v128_load(grid + o), a), b));
#endif
    }
    // Each row is one run of the work texture; only the last one wraps to its start.
    for (unsigned y = 0; y < 256; ++y) {
        const unsigned from = 256 * y + (static_cast<unsigned>(def1[(c + y) & 255u]) & 255u);
        const unsigned run = from + 256 <= 65536 ? 256 : 65536 - from;
        std::memcpy(textmap + 256 * y, work + from, run);
        std::memcpy(textmap + 256 * y + run, work, 256 - run);
    }
}

}  // namespace
#endif

void rotate(vect* v, rotvect ang) {
    const double sz = sint[ang.z & 2047], cz = cost[ang.z & 2047];
    const double sy = sint[ang.y & 2047], cy = cost[ang.y & 2047];
    const double sx = sint[ang.x & 2047], cx = cost[ang.x & 2047];
    const double x1 = v->x * cz - v->y * sz;
    const double y1 = v->x * sz + v->y * cz;
    const double x2 = x1 * cy - v->z * sy;
    const double z1 = x1 * sy + v->z * cy;
    const double y2 = y1 * cx - z1 * sx;
    const double z2 = y1 * sx + z1 * cx;
    *v = {x2, y2, z2};
}

rayinfo castray(const vect& o, const vect& d) {
    const double qa = 2 * (d.x * d.x + d.y * d.y);
    const double qb = 2 * (o.x * d.x + o.y * d.y);
    const double qc = o.x * o.x + o.y * o.y - 65536;
    const double delta = qb * qb - 2 * qa * qc;
    // Almost along the axis: no usable hit, shown as far fog.
    if (!(delta > 10.0)) return {0, 0, ray_fog_limit};
    const double t = (std::sqrt(delta) - qb) / qa;
    const vect i = {o.x + t * d.x, o.y + t * d.y, o.z + t * d.z};
    const double z = std::fabs(i.z);
    // Only bits 16..23 of u are used; going through 64 bits wraps a far hit instead
    // of overflowing.
    const double u = z * 13107.2;
    const int fu = u < 9.2e18 ? static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(u))) : 0;
    const int fv = static_cast<int>(std::fabs(std::atan2(i.y, i.x)) * 5340354.826);
    const double l = z * 1966.08;
    const int fl = l > ray_fog_limit ? ray_fog_limit : static_cast<int>(l);
    return {fu, fv, fl};
}

namespace {

// Steps and differences are taken at 64 bits and added at 32 so that wrapped texture
// coordinates cannot overflow; every division by 8 is an arithmetic shift.
inline int step8(int a, int b) { return static_cast<int>((static_cast<int64_t>(b) - a) >> 3); }
inline int add32(int a, int b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

}  // namespace

void fillblocks_plain(const unsigned char* textmap) {
    unsigned char* red = vesabuffer;
    unsigned char* green = vesabuffer + frame_plane;
    unsigned char* blue = vesabuffer + 2 * frame_plane;
    for (int br = 0; br < 24; ++br) {
        for (int bc = 0; bc < 39; ++bc) {
            const int k = 40 * br + bc;
            const rayinfo& tl = ray[k];
            const rayinfo& tr = ray[k + 1];
            const rayinfo& bl = ray[k + 40];
            const rayinfo& brr = ray[k + 41];
            int startus = tl.u, startvs = tl.v, startls = tl.l;
            int startur = tr.u, startvr = tr.v, startlr = tr.l;
            const int deltaus = step8(tl.u, bl.u), deltavs = step8(tl.v, bl.v), deltals = step8(tl.l, bl.l);
            const int deltaur = step8(tr.u, brr.u), deltavr = step8(tr.v, brr.v), deltalr = step8(tr.l, brr.l);
            for (int line = 0; line < 8; ++line) {
                int startux = startus, startvx = startvs, startlx = startls;
                const int deltaux = step8(startus, startur);
                const int deltavx = step8(startvs, startvr);
                const int deltalx = step8(startls, startlr);
                unsigned o = mul320[8 * br + line] + 8 * bc;
                for (int p = 0; p < 8; ++p, ++o) {
                    const int t = textmap[256 * ((startvx >> 16) & 255) + ((startux >> 16) & 255)];
                    // Truncated steps can take l a few units below its corners' minimum
                    // when that is near 0; the fog never goes below clear.
                    int fog = startlx >> 16;
                    if (fog < 0) fog = 0;
                    const int r = t - fog;
                    const int g = t + (fog >> 1);
                    const int b = t + fog;
                    red[o] = static_cast<unsigned char>(r > 0 ? r : 0);
                    green[o] = static_cast<unsigned char>(g < 255 ? g : 255);
                    blue[o] = static_cast<unsigned char>(b < 255 ? b : 255);
                    startux = add32(startux, deltaux);
                    startvx = add32(startvx, deltavx);
                    startlx += deltalx;
                }
                startus = add32(startus, deltaus);
                startvs = add32(startvs, deltavs);
                startls += deltals;
                startur = add32(startur, deltaur);
                startvr = add32(startvr, deltavr);
                startlr += deltalr;
            }
        }
    }
}

#if defined(QUILLON_X86_PATHS) || defined(QUILLON_WASM_PATHS)
namespace {

// The vector steps of one 8-pixel block line, for SSE2 (the x86-64 baseline) and for
// wasm SIMD.
using vec = fx::bytes16;
#if defined(QUILLON_X86_PATHS)
inline vec splat32(unsigned a) { return _mm_set1_epi32(static_cast<int>(a)); }
inline vec make32(unsigned a, unsigned b, unsigned c, unsigned d) {
    return _mm_set_epi32(static_cast<int>(d), static_cast<int>(c), static_cast<int>(b), static_cast<int>(a));
}
inline vec add32x4(vec a, vec b) { return _mm_add_epi32(a, b); }
// Bits 16..31 of each 32-bit lane, the 8 of two vectors as 16-bit lanes: the
// arithmetic shift leaves values that the signed narrowing keeps exactly.
inline vec high16(vec a, vec b) { return _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16)); }
inline vec offsets16(vec u, vec v) {
    return _mm_or_si128(_mm_and_si128(u, _mm_set1_epi16(255)), _mm_slli_epi16(v, 8));
}
template <int q>
inline unsigned offset(vec o) { return static_cast<unsigned>(_mm_extract_epi16(o, q)); }
inline vec clear_fog(vec l) { return _mm_max_epi16(l, _mm_setzero_si128()); }
inline vec bytes(vec a, vec b) { return _mm_packus_epi16(a, b); }
inline vec half(vec a) { return _mm_srli_epi16(a, 1); }
inline vec less(vec a, vec b) { return _mm_subs_epu8(a, b); }
inline vec more(vec a, vec b) { return _mm_adds_epu8(a, b); }
inline void store8(unsigned char* d, vec v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(d), v); }
inline void store8high(unsigned char* d, vec v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_unpackhi_epi64(v, v)); }
inline vec sub32x4(vec a, vec b) { return _mm_sub_epi32(a, b); }
inline vec eighths(vec a) { return _mm_srai_epi32(a, 3); }
inline vec below(vec a, vec b) {   // -1 where a mod 8 < b mod 8
    const vec seven = _mm_set1_epi32(7);
    return _mm_cmplt_epi32(_mm_and_si128(a, seven), _mm_and_si128(b, seven));
}
inline vec zip8(vec a, vec b) { return _mm_unpacklo_epi8(a, b); }
inline vec zip16lo(vec a, vec b) { return _mm_unpacklo_epi16(a, b); }
inline vec zip16hi(vec a, vec b) { return _mm_unpackhi_epi16(a, b); }
inline vec zip32lo(vec a, vec b) { return _mm_unpacklo_epi32(a, b); }
inline vec zip32hi(vec a, vec b) { return _mm_unpackhi_epi32(a, b); }
#else
inline vec splat32(unsigned a) { return wasm_u32x4_splat(a); }
inline vec make32(unsigned a, unsigned b, unsigned c, unsigned d) { return wasm_u32x4_make(a, b, c, d); }
inline vec add32x4(vec a, vec b) { return wasm_i32x4_add(a, b); }
inline vec high16(vec a, vec b) { return wasm_i16x8_narrow_i32x4(wasm_i32x4_shr(a, 16), wasm_i32x4_shr(b, 16)); }
inline vec offsets16(vec u, vec v) {
    return wasm_v128_or(wasm_v128_and(u, wasm_i16x8_splat(255)), wasm_i16x8_shl(v, 8));
}
template <int q>
inline unsigned offset(vec o) { return wasm_u16x8_extract_lane(o, q); }
inline vec clear_fog(vec l) { return wasm_i16x8_max(l, wasm_i16x8_splat(0)); }
inline vec bytes(vec a, vec b) { return wasm_u8x16_narrow_i16x8(a, b); }
inline vec half(vec a) { return wasm_u16x8_shr(a, 1); }
inline vec less(vec a, vec b) { return wasm_u8x16_sub_sat(a, b); }
inline vec more(vec a, vec b) { return wasm_u8x16_add_sat(a, b); }
inline void store8(unsigned char* d, vec v) { wasm_v128_store64_lane(d, v, 0); }
inline void store8high(unsigned char* d, vec v) { wasm_v128_store64_lane(d, v, 1); }
inline vec sub32x4(vec a, vec b) { return wasm_i32x4_sub(a, b); }
inline vec eighths(vec a) { return wasm_i32x4_shr(a, 3); }
inline vec below(vec a, vec b) {
    const vec seven = wasm_i32x4_splat(7);
    return wasm_i32x4_lt(wasm_v128_and(a, seven), wasm_v128_and(b, seven));
}
inline vec zip8(vec a, vec b) {
    return wasm_i8x16_shuffle(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
}
inline vec zip16lo(vec a, vec b) { return wasm_i16x8_shuffle(a, b, 0, 8, 1, 9, 2, 10, 3, 11); }
inline vec zip16hi(vec a, vec b) { return wasm_i16x8_shuffle(a, b, 4, 12, 5, 13, 6, 14, 7, 15); }
inline vec zip32lo(vec a, vec b) { return wasm_i32x4_shuffle(a, b, 0, 4, 1, 5); }
inline vec zip32hi(vec a, vec b) { return wasm_i32x4_shuffle(a, b, 2, 6, 3, 7); }
#endif

// A coordinate at the 8 lines of a block (or pixels of a line), wrapped at 32 bits as
// add32 does: the first four and the last four.
struct ramp8 {
    vec a, b;
};
inline ramp8 ramp(int start, int delta) {
    const unsigned s = static_cast<unsigned>(start), d = static_cast<unsigned>(delta);
    const vec a = make32(s, s + d, s + 2 * d, s + 3 * d);
    return {a, add32x4(a, splat32(4 * d))};
}
inline ramp8 operator+(const ramp8& x, const ramp8& y) { return {add32x4(x.a, y.a), add32x4(x.b, y.b)}; }

// step8 in 32-bit lanes: floor((r - s) / 8) = floor(r / 8) - floor(s / 8), less one
// where r's remainder is below s's. Exact where r - s would overflow 32 bits.
inline vec step8x4(vec s, vec r) { return add32x4(sub32x4(eighths(r), eighths(s)), below(r, s)); }
inline ramp8 step8x8(const ramp8& s, const ramp8& r) { return {step8x4(s.a, r.a), step8x4(s.b, r.b)}; }

// Eight columns of 8 bytes (one byte per line) stored as eight rows of a block.
inline void store_rows(const vec (&c)[8], unsigned char* d) {
    const vec t0 = zip8(c[0], c[1]), t1 = zip8(c[2], c[3]), t2 = zip8(c[4], c[5]), t3 = zip8(c[6], c[7]);
    const vec q0 = zip16lo(t0, t1), q1 = zip16hi(t0, t1), q2 = zip16lo(t2, t3), q3 = zip16hi(t2, t3);
    const vec rows[4] = {zip32lo(q0, q2), zip32hi(q0, q2), zip32lo(q1, q3), zip32hi(q1, q3)};
    for (int k = 0; k < 4; ++k) {
        store8(d + 640 * k, rows[k]);
        store8high(d + 640 * k + 320, rows[k]);
    }
}

// The 8 texels of a line, fetched one by one, two at a time into 16-bit lanes.
template <int... q>
inline vec texels8(const unsigned char* textmap, vec o, std::integer_sequence<int, q...>) {
    vec t{};
    ((t = fx::setpair<q>(t, textmap[offset<2 * q>(o)] | textmap[offset<2 * q + 1>(o)] << 8)), ...);
    return t;
}

void fillblocks_vec(const unsigned char* textmap) {
    // A block at once, a column of its 8 lines at a time: the lines' starts, ends and
    // steps in 32-bit lanes, the texels fetched one by one, the fog and the colours in
    // bytes, the columns turned into rows on the way out. The fog is limited to 0..255
    // on narrowing; with texels of at most 255 the saturating adds and the subtraction
    // then give the plain loop's limited sums exactly.
    unsigned char* red = vesabuffer;
    unsigned char* green = vesabuffer + frame_plane;
    unsigned char* blue = vesabuffer + 2 * frame_plane;
    for (int br = 0; br < 24; ++br) {
        for (int bc = 0; bc < 39; ++bc) {
            const int k = 40 * br + bc;
            const rayinfo& tl = ray[k];
            const rayinfo& tr = ray[k + 1];
            const rayinfo& bl = ray[k + 40];
            const rayinfo& brr = ray[k + 41];
            ramp8 u = ramp(tl.u, step8(tl.u, bl.u)), v = ramp(tl.v, step8(tl.v, bl.v)), l = ramp(tl.l, step8(tl.l, bl.l));
            const ramp8 du = step8x8(u, ramp(tr.u, step8(tr.u, brr.u)));
            const ramp8 dv = step8x8(v, ramp(tr.v, step8(tr.v, brr.v)));
            const ramp8 dl = step8x8(l, ramp(tr.l, step8(tr.l, brr.l)));
            vec r[8], g[8], b[8];
            for (int p = 0; p < 8; ++p) {
                const vec o = offsets16(high16(u.a, u.b), high16(v.a, v.b));
                const vec t = texels8(textmap, o, std::make_integer_sequence<int, 4>{});
                const vec fog = clear_fog(high16(l.a, l.b));
                const vec fog8 = bytes(fog, fog);
                r[p] = less(t, fog8);
                g[p] = more(t, bytes(half(fog), fog));
                b[p] = more(t, fog8);
                u = u + du;
                v = v + dv;
                l = l + dl;
            }
            const unsigned at = mul320[8 * br] + 8 * bc;
            store_rows(r, red + at);
            store_rows(g, green + at);
            store_rows(b, blue + at);
        }
    }
}

}  // namespace
#endif

namespace {

struct texture_path {
    const char* name;
    bool (*runs)();
    void (*animate)(const int*, const unsigned char*, unsigned char*, int, const int*);
};

const texture_path texture_paths[] = {
    {"plain", path_always, DoTexture_plain},
#if defined(QUILLON_X86_PATHS)
    {"sse2", path_always, DoTexture_vec},
#elif defined(QUILLON_WASM_PATHS)
    {"simd128", path_always, DoTexture_vec},
#endif
};

constinit path_table<texture_path> texture_table(texture_paths);

struct block_path {
    const char* name;
    bool (*runs)();
    void (*fill)(const unsigned char*);
};

const block_path block_paths[] = {
    {"plain", path_always, fillblocks_plain},
#if defined(QUILLON_X86_PATHS)
    {"sse2", path_always, fillblocks_vec},
#elif defined(QUILLON_WASM_PATHS)
    {"simd128", path_always, fillblocks_vec},
#endif
};

constinit path_table<block_path> block_table(block_paths);

}  // namespace

std::vector<const char*> DoTexture_paths() { return texture_table.names(); }

bool DoTexture_path_select(const char* name) { return texture_table.select(name); }

const char* DoTexture_path_current() { return texture_table.current().name; }

void DoTexture(const int* map, const unsigned char* tex, unsigned char* textmap, int cnt, const int* def1) {
    texture_table.current().animate(map, tex, textmap, cnt, def1);
}

std::vector<const char*> fillblocks_paths() { return block_table.names(); }

bool fillblocks_path_select(const char* name) { return block_table.select(name); }

const char* fillblocks_path_current() { return block_table.current().name; }

void fillblocks(const unsigned char* textmap) { block_table.current().fill(textmap); }

void DoTunnel(vect origine, const unsigned char* textmap, rotvect ang) {
    for (int j = 0; j < 25; ++j) {
        for (int i = 0; i < 40; ++i) {
            const double px = -160 + 8 * i;
            const double py = -100 + 8 * j;
            const double pz = 256 + origine.z;
            const double len = std::sqrt(px * px + py * py + pz * pz);
            vect direzione = {px / len, py / len, pz / len};
            rotate(&direzione, ang);
            ray[40 * j + i] = castray(origine, direzione);
        }
    }
    fillblocks(textmap);
}

void djtunfx() {
    calcdist(def1);
    std::memcpy(tex, textorg, 65536);
    for (int k = 0; k < 65536; ++k) tex[k] = static_cast<unsigned char>(tex[k] >> 1);
    const vect origine = {0.0, 0.0, 0.0};
    rotvect ang = {0, 0, 0};
    int cnt = 0;
    while (curr_effect <= 7) {
        DoTexture(map1, tex, textmap, cnt, def1);
        DoTunnel(origine, textmap, ang);
        blitnoblur();
        ang.x = (ang.x + 3) % 2048;
        ++cnt;
        ang.z = (ang.z + 4) % 2048;
    }
}
