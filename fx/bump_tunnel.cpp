// The last effect: a flight through a bump-mapped tunnel lit by two spots, red and
// green only, presented through the four-frame average.
#include "fx/bump_tunnel.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "main/music.h"
#include "main/shared_tables.h"
#include "video/cpu_clones.h"
#include "video/frames.h"
#include "video/path_table.h"

#if defined(QUILLON_X86_PATHS)
#include <immintrin.h>
#elif defined(QUILLON_WASM_PATHS)
#include <wasm_simd128.h>
#endif

namespace {

// 16 bytes in a vector and the few operations on them that the layers and the shading
// use, for x86 (compiled for AVX2, chosen at run time) and for the browser's wasm SIMD.
#if defined(QUILLON_X86_PATHS)
#define QUILLON_BUMP_PATH __attribute__((target("avx2")))
#define QUILLON_BUMP_VEC __attribute__((target("avx2"), always_inline)) inline
using vec16 = __m128i;
QUILLON_BUMP_VEC vec16 zero16() { return _mm_setzero_si128(); }
QUILLON_BUMP_VEC vec16 load16(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
QUILLON_BUMP_VEC void store16(unsigned char* p, vec16 v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
QUILLON_BUMP_VEC void store16(uint16_t* p, vec16 v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
// The byte at p into lane q (pinsrb from memory).
template <int q>
QUILLON_BUMP_VEC vec16 loadlane(vec16 v, const unsigned char* p) { return _mm_insert_epi8(v, *p, q); }
QUILLON_BUMP_VEC vec16 splat8(int b) { return _mm_set1_epi8(static_cast<char>(b)); }
QUILLON_BUMP_VEC vec16 count16() { return _mm_setr_epi8(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16); }
QUILLON_BUMP_VEC vec16 add8(vec16 a, vec16 b) { return _mm_add_epi8(a, b); }
QUILLON_BUMP_VEC vec16 sub8(vec16 a, vec16 b) { return _mm_sub_epi8(a, b); }
QUILLON_BUMP_VEC vec16 and16(vec16 a, vec16 b) { return _mm_and_si128(a, b); }
// The first (or last) 8 bytes of lo as 16-bit lanes, each with its byte of hi above it.
QUILLON_BUMP_VEC vec16 pairs_first(vec16 lo, vec16 hi) { return _mm_unpacklo_epi8(lo, hi); }
QUILLON_BUMP_VEC vec16 pairs_last(vec16 lo, vec16 hi) { return _mm_unpackhi_epi8(lo, hi); }
QUILLON_BUMP_VEC vec16 halve16(vec16 v) { return _mm_srli_epi16(v, 1); }
#elif defined(QUILLON_WASM_PATHS)
#define QUILLON_BUMP_PATH
#define QUILLON_BUMP_VEC inline
using vec16 = v128_t;
QUILLON_BUMP_VEC vec16 zero16() { return wasm_i8x16_splat(0); }
QUILLON_BUMP_VEC vec16 load16(const unsigned char* p) { return wasm_v128_load(p); }
QUILLON_BUMP_VEC void store16(unsigned char* p, vec16 v) { wasm_v128_store(p, v); }
QUILLON_BUMP_VEC void store16(uint16_t* p, vec16 v) { wasm_v128_store(p, v); }
template <int q>
QUILLON_BUMP_VEC vec16 loadlane(vec16 v, const unsigned char* p) { return wasm_v128_load8_lane(p, v, q); }
QUILLON_BUMP_VEC vec16 splat8(int b) { return wasm_i8x16_splat(static_cast<int8_t>(b)); }
QUILLON_BUMP_VEC vec16 count16() { return wasm_i8x16_make(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16); }
QUILLON_BUMP_VEC vec16 add8(vec16 a, vec16 b) { return wasm_i8x16_add(a, b); }
QUILLON_BUMP_VEC vec16 sub8(vec16 a, vec16 b) { return wasm_i8x16_sub(a, b); }
QUILLON_BUMP_VEC vec16 and16(vec16 a, vec16 b) { return wasm_v128_and(a, b); }
QUILLON_BUMP_VEC vec16 pairs_first(vec16 lo, vec16 hi) {
    return wasm_i8x16_shuffle(lo, hi, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
}
QUILLON_BUMP_VEC vec16 pairs_last(vec16 lo, vec16 hi) {
    return wasm_i8x16_shuffle(lo, hi, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
}
QUILLON_BUMP_VEC vec16 halve16(vec16 v) { return wasm_u16x8_shr(v, 1); }
#endif

}  // namespace

void scaletunneltex() {
    std::memcpy(tex, textorg, 65536);
    for (int i = 0; i < 65536; ++i) tex[i] = static_cast<unsigned char>((171 * tex[i]) >> 9);
}

// Offsets wrap as 16-bit numbers (unsigned, so a long run cannot overflow): a carry out
// of the angle byte moves the sample one step in depth.
void dotunn_plain(const int* map, const unsigned char* tex, int cnt, unsigned char* buffer) {
    const unsigned c = static_cast<unsigned>(cnt);
    const unsigned off1 = c;
    const unsigned off2 = 257u * c;
    const unsigned off3 = 256u * c - (c >> 1);
    for (int o = 0; o < frame_plane; ++o) {
        const unsigned m = static_cast<unsigned>(map[o]);
        buffer[o] = static_cast<unsigned char>(tex[(m + off1) & 65535] + tex[(m + off2) & 65535] +
                                               tex[(m + off3) & 65535]);
    }
}

namespace {

#if defined(QUILLON_X86_PATHS) || defined(QUILLON_WASM_PATHS)
// Lane q of the three layers: each texel is read straight into its byte lane, which
// costs less than building bytes in registers or a gather. Offsets wrap as 16-bit
// numbers, so the low 16 bits of the map value and of the scroll are all that count.
template <int q>
QUILLON_BUMP_VEC void layerlane(const int* map, const unsigned char* tex, const uint16_t (&off)[3], vec16 (&t)[3]) {
    const uint16_t m = static_cast<uint16_t>(map[q]);
    for (int k = 0; k < 3; ++k) t[k] = loadlane<q>(t[k], tex + static_cast<uint16_t>(m + off[k]));
}

template <int... q>
QUILLON_BUMP_VEC vec16 layers16(const int* map, const unsigned char* tex, const uint16_t (&off)[3],
                                std::integer_sequence<int, q...>) {
    vec16 t[3] = {zero16(), zero16(), zero16()};
    (layerlane<q>(map, tex, off, t), ...);   // the three layers' loads interleave
    return add8(add8(t[0], t[1]), t[2]);      // wraps as the plain sum's cast does
}

QUILLON_BUMP_PATH void dotunn_vec(const int* map, const unsigned char* tex, int cnt, unsigned char* buffer) {
    // The scrolls in full before they are cut to 16 bits: cnt >> 1 of a cnt past 65535
    // is not that of its low 16 bits.
    const unsigned c = static_cast<unsigned>(cnt);
    const uint16_t off[3] = {static_cast<uint16_t>(c), static_cast<uint16_t>(257u * c),
                             static_cast<uint16_t>(256u * c - (c >> 1))};
    static_assert(frame_plane % 16 == 0);
    for (int o = 0; o < frame_plane; o += 16)
        store16(buffer + o, layers16(map + o, tex, off, std::make_integer_sequence<int, 16>{}));
}
#endif

struct layers_path {
    const char* name;
    bool (*runs)();
    void (*layers)(const int*, const unsigned char*, int, unsigned char*);
};

const layers_path layers_paths[] = {
    {"plain", path_always, dotunn_plain},
#if defined(QUILLON_X86_PATHS)
    {"avx2", path_has_avx2, dotunn_vec},
#elif defined(QUILLON_WASM_PATHS)
    {"simd128", path_always, dotunn_vec},
#endif
};

constinit path_table<layers_path> layers_table(layers_paths);

}  // namespace

std::vector<const char*> dotunn_paths() { return layers_table.names(); }

bool dotunn_path_select(const char* name) { return layers_table.select(name); }

const char* dotunn_path_current() { return layers_table.current().name; }

void dotunn(const int* map, const unsigned char* tex, int cnt, unsigned char* buffer) {
    layers_table.current().layers(map, tex, cnt, buffer);
}

// The walk is recursive only through s, which is always the value just stored at
// P + 1 (it never exceeds 239): every other term lies either below P, not yet
// smoothed, or at least 319 above it, already smoothed. So the terms of a run of up to
// 319 steps are summed first, in vectors, and only the chain through s stays serial.
// The two shifts fold into one, ((2s + t) >> 3 + u) >> 1 = (2s + t + 8u) >> 4 for
// non-negative integers, so bf[P + 319] joins the vector terms and each step of the
// chain is one add and one shift.
void smooth8_plain(unsigned char* bf) {
    constexpr int first = 63679, last = 322, run = 256;
    int s = (bf[first] + bf[first + 1] + bf[first + 320] + bf[first - 321] + bf[first - 320] + bf[first - 319]) >> 3;
    s = (s + bf[first + 319]) >> 1;
    bf[first] = static_cast<unsigned char>(s);
    uint16_t terms[run];
    for (int hi = first - 1; hi >= last; hi -= run) {
        const int lo = hi - run + 1 > last ? hi - run + 1 : last;
        const unsigned char* c = bf + lo;
        for (int i = 0; i <= hi - lo; ++i)
            terms[i] = static_cast<uint16_t>(c[i] + c[i + 320] + c[i - 321] + c[i - 320] + c[i - 319] + 8 * c[i + 319]);
        for (int P = hi; P >= lo; --P) {
            s = (2 * s + terms[P - lo]) >> 4;
            bf[P] = static_cast<unsigned char>(s);
        }
    }
}

namespace {

constexpr int smooth_ahead = 5;   // steps from both ends of s's range to a pixel

#if defined(QUILLON_X86_PATHS)
QUILLON_BUMP_VEC __m256i widen16(const unsigned char* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// The terms of the 16 pixels from c on, as the plain loop sums them.
QUILLON_BUMP_VEC void terms16(const unsigned char* c, uint16_t* terms) {
    const __m256i near = _mm256_add_epi16(_mm256_add_epi16(widen16(c), widen16(c + 320)),
                                          _mm256_add_epi16(widen16(c - 321), widen16(c - 320)));
    const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(near, widen16(c - 319)), _mm256_slli_epi16(widen16(c + 319), 3));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(terms), sum);
}

// 16 pixels walked from both ends of s's range: their bytes from the lower end and a
// bit for each pixel where the two ends have not met.
struct walked16 {
    vec16 bytes;
    unsigned open;
};

QUILLON_BUMP_VEC walked16 walk16(const uint16_t* terms) {
    __m256i low = _mm256_setzero_si256(), high = _mm256_set1_epi16(239);
    for (int j = smooth_ahead - 1; j >= 0; --j) {
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(terms + j));
        low = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(low, low), t), 4);
        high = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(high, high), t), 4);
    }
    const __m256i met = _mm256_cmpeq_epi16(low, high);
    const unsigned same = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm256_castsi256_si128(met), _mm256_extracti128_si256(met, 1))));
    return {_mm_packus_epi16(_mm256_castsi256_si128(low), _mm256_extracti128_si256(low, 1)), ~same & 0xffffu};
}
#elif defined(QUILLON_WASM_PATHS)
QUILLON_BUMP_VEC void terms16(const unsigned char* c, uint16_t* terms) {
    for (int k = 0; k < 16; k += 8) {
        const unsigned char* p = c + k;
        const v128_t near = wasm_i16x8_add(wasm_i16x8_add(wasm_u16x8_load8x8(p), wasm_u16x8_load8x8(p + 320)),
                                           wasm_i16x8_add(wasm_u16x8_load8x8(p - 321), wasm_u16x8_load8x8(p - 320)));
        wasm_v128_store(terms + k, wasm_i16x8_add(wasm_i16x8_add(near, wasm_u16x8_load8x8(p - 319)),
                                                  wasm_i16x8_shl(wasm_u16x8_load8x8(p + 319), 3)));
    }
}

struct walked16 {
    vec16 bytes;
    unsigned open;
};

QUILLON_BUMP_VEC walked16 walk16(const uint16_t* terms) {
    v128_t low[2] = {wasm_i16x8_splat(0), wasm_i16x8_splat(0)}, high[2] = {wasm_i16x8_splat(239), wasm_i16x8_splat(239)};
    for (int j = smooth_ahead - 1; j >= 0; --j)
        for (int k = 0; k < 2; ++k) {
            const v128_t t = wasm_v128_load(terms + 8 * k + j);
            low[k] = wasm_u16x8_shr(wasm_i16x8_add(wasm_i16x8_add(low[k], low[k]), t), 4);
            high[k] = wasm_u16x8_shr(wasm_i16x8_add(wasm_i16x8_add(high[k], high[k]), t), 4);
        }
    const unsigned same = wasm_i16x8_bitmask(wasm_i16x8_eq(low[0], high[0])) |
                          wasm_i16x8_bitmask(wasm_i16x8_eq(low[1], high[1])) << 8;
    return {wasm_u8x16_narrow_i16x8(low[0], low[1]), ~same & 0xffffu};
}
#endif

#if defined(QUILLON_X86_PATHS) || defined(QUILLON_WASM_PATHS)
// The runs of the plain loop, with the chain through s in vectors too. A step takes s
// to (2s + t) >> 4, never less for a larger s, and narrows any range of s to about an
// eighth: from the two ends of s's range (0 and 239, which no step exceeds) five steps
// mostly meet in one value, which is then exactly the walk's, whatever s was. So each
// of 16 pixels is walked from both ends five steps ahead of it, in vectors; the few
// pixels where the ends have not met (a flat relief may hold two values of s still)
// are walked one by one afterwards, in the walk's order, from the byte above them.
// The first run is walked as the plain loop walks it: the steps ahead of its top
// pixels lie outside the walk.
QUILLON_BUMP_PATH void smooth8_vec(unsigned char* bf) {
    constexpr int first = 63679, last = 322, run = 256;
    int s = (bf[first] + bf[first + 1] + bf[first + 320] + bf[first - 321] + bf[first - 320] + bf[first - 319]) >> 3;
    s = (s + bf[first + 319]) >> 1;
    bf[first] = static_cast<unsigned char>(s);
    // A run's terms, then the previous run's first ones (the steps ahead of its top
    // pixels); room to spare for a last block that runs past the run.
    alignas(32) uint16_t terms[run + 32] = {};
    for (int hi = first - 1; hi >= last; hi -= run) {
        const int lo = hi - run + 1 > last ? hi - run + 1 : last;
        const int n = hi - lo + 1;
        uint16_t above[smooth_ahead - 1];
        std::memcpy(above, terms, sizeof above);
        for (int i = 0; i < n; i += 16) terms16(bf + lo + i, terms + i);
        std::memcpy(terms + n, above, sizeof above);
        if (hi == first - 1) {
            for (int P = hi; P >= lo; --P) {
                s = (2 * s + terms[P - lo]) >> 4;
                bf[P] = static_cast<unsigned char>(s);
            }
            continue;
        }
        unsigned open[run / 16];   // per block of 16, a bit for each pixel whose ends differ
        const int blocks = (n + 15) / 16;
        for (int b = 0; b < blocks; ++b) {
            const walked16 w = walk16(terms + 16 * b);
            const int left = n - 16 * b;
            open[b] = w.open;
            if (left >= 16) {
                store16(bf + lo + 16 * b, w.bytes);
            } else {   // the run's last, short block: only its own pixels
                alignas(16) unsigned char part[16];
                store16(part, w.bytes);
                std::memcpy(bf + lo + 16 * b, part, static_cast<size_t>(left));
                open[b] &= (1u << left) - 1;
            }
        }
        // A block's open pixels are walked from its highest to its lowest, the settled
        // ones between them included (they come out the same), carrying s from one
        // such stretch into the next when they meet.
        int below = -1;   // the lowest pixel walked last, whose value s holds
        for (int b = blocks - 1; b >= 0; --b) {
            const unsigned m = open[b];
            if (m == 0) continue;
            const int top = lo + 16 * b + (31 - __builtin_clz(m)), bottom = lo + 16 * b + __builtin_ctz(m);
            if (top + 1 != below) s = bf[top + 1];
            for (int P = top; P >= bottom; --P) {
                s = (2 * s + terms[P - lo]) >> 4;
                bf[P] = static_cast<unsigned char>(s);
            }
            below = bottom;
        }
    }
}
#endif

struct smooth_path {
    const char* name;
    bool (*runs)();
    void (*smooth)(unsigned char*);
};

const smooth_path smooth_paths[] = {
    {"plain", path_always, smooth8_plain},
#if defined(QUILLON_X86_PATHS)
    {"avx2", path_has_avx2, smooth8_vec},
#elif defined(QUILLON_WASM_PATHS)
    {"simd128", path_always, smooth8_vec},
#endif
};

constinit path_table<smooth_path> smooth_table(smooth_paths);

}  // namespace

std::vector<const char*> smooth8_paths() { return smooth_table.names(); }

bool smooth8_path_select(const char* name) { return smooth_table.select(name); }

const char* smooth8_path_current() { return smooth_table.current().name; }

void smooth8(unsigned char* bf) { smooth_table.current().smooth(bf); }

void lightpath(double rad, int* lx, int* ly) {
    *ly = static_cast<int>(100 + 60 * std::cos(rad));
    *lx = static_cast<int>(160 + 100 * std::sin(2 * rad));
}

// Reset to 0 rather than reduced by a turn: the path jumps slightly every 210 frames.
double nextrad(double rad) {
    rad += 0.03;
    if (rad > 6.283184) rad = 0.0;
    return rad;
}

namespace fx {

namespace {

inline void bumppixel(unsigned char* out, const unsigned char* lmap, const unsigned char* emap1, int lx, int ly,
                      int o, int row, int col, int left, int right, int up, int down) {
    const int gx = 4 * (left - right);
    const int gy = 4 * (up - down);
    const int l1 = lmap[256 * ((gy + ly + 128 - (row + 1)) & 255) + ((gx + lx + 128 - (col + 1)) & 255)];
    const int l2 = lmap[256 * ((gy + ly + 128 + (row + 1) - 200) & 255) + ((gx + lx + 128 + (col + 1) - 320) & 255)];
    const int e = emap1[128 * ((gy - (row + 1)) & 127) + ((gx - (col + 1)) & 127)];
    out[o] = static_cast<unsigned char>(e + l1);   // wraps: not saturated
    out[frame_plane + o] = static_cast<unsigned char>(e + l2);
}

void firstrow(unsigned char* out, const unsigned char* lmap, const unsigned char* emap1, int lx, int ly,
              const unsigned char* h) {
    for (int col = 0; col < 320; ++col)
        bumppixel(out, lmap, emap1, lx, ly, col, 0, col, col > 0 ? h[col - 1] : 0, h[col + 1], 0, h[col + 320]);
}

#if defined(QUILLON_X86_PATHS) || defined(QUILLON_WASM_PATHS)
// Lane q of 16 pixels' texel, first light and second light, each read straight into
// its byte lane as the layers' texels are. Loads bound this loop, so the offsets are
// read four at a time, as one 64-bit word, and taken apart in registers.
template <int q>
QUILLON_BUMP_VEC void shadelane(const unsigned char* lmap, const unsigned char* emap1, const uint16_t* const (&at)[3],
                                vec16 (&v)[3]) {
    uint64_t w[3];
    for (int k = 0; k < 3; ++k) std::memcpy(&w[k], at[k] + (q & ~3), sizeof w[k]);
    constexpr int shift = 16 * (q & 3);
    v[0] = loadlane<q>(v[0], emap1 + static_cast<uint16_t>(w[0] >> shift));
    v[1] = loadlane<q>(v[1], lmap + static_cast<uint16_t>(w[1] >> shift));
    v[2] = loadlane<q>(v[2], lmap + static_cast<uint16_t>(w[2] >> shift));
}

template <int... q>
QUILLON_BUMP_VEC void shade16(const unsigned char* lmap, const unsigned char* emap1, const uint16_t* const (&at)[3],
                              unsigned char* red, std::integer_sequence<int, q...>) {
    vec16 v[3] = {zero16(), zero16(), zero16()};
    (shadelane<q>(lmap, emap1, at, v), ...);
    store16(red, add8(v[0], v[1]));   // wraps: not saturated
    store16(red + frame_plane, add8(v[0], v[2]));
}

// The rows after the first. Every mask of the offsets is a byte's own wrap (255) or
// one bit less (127), so the offsets of 16 pixels are made in byte lanes, each high
// byte beside its low one as a 16-bit offset; the texture's 7-bit column goes in
// doubled and the word is halved. The lookups then fill the red and green bytes 16 at
// a time.
QUILLON_BUMP_PATH void bump_vec(const unsigned char* lmap, const unsigned char* emap1, int lx, int ly,
                                const unsigned char* h) {
    unsigned char* const out = vesabuffer;
    firstrow(out, lmap, emap1, lx, ly, h);
    alignas(16) uint16_t texel[320], light1[320], light2[320];
    const uint16_t* const at[3] = {texel, light1, light2};
    const vec16 step = count16(), k1 = splat8(lx + 128), k2 = splat8(lx + 128 - 320), low7 = splat8(127);
    for (int row = 1; row < 199; ++row) {
        const unsigned char* c = h + 320 * row;
        const vec16 v1 = splat8(ly + 128 - (row + 1)), v2 = splat8(ly + 128 + (row + 1) - 200), v3 = splat8(-(row + 1));
        for (int col = 0; col < 320; col += 16) {
            const vec16 x1 = add8(step, splat8(col));   // col + 1
            vec16 gx = sub8(load16(c + col - 1), load16(c + col + 1));
            vec16 gy = sub8(load16(c + col - 320), load16(c + col + 320));
            gx = add8(gx, gx);
            gx = add8(gx, gx);
            gy = add8(gy, gy);
            gy = add8(gy, gy);
            const vec16 u1 = sub8(add8(gx, k1), x1), w1 = add8(gy, v1);
            const vec16 u2 = add8(add8(gx, k2), x1), w2 = add8(gy, v2);
            vec16 u3 = sub8(gx, x1);
            u3 = add8(u3, u3);
            const vec16 w3 = and16(add8(gy, v3), low7);
            store16(light1 + col, pairs_first(u1, w1));
            store16(light1 + col + 8, pairs_last(u1, w1));
            store16(light2 + col, pairs_first(u2, w2));
            store16(light2 + col + 8, pairs_last(u2, w2));
            store16(texel + col, halve16(pairs_first(u3, w3)));
            store16(texel + col + 8, halve16(pairs_last(u3, w3)));
        }
        for (int col = 0; col < 320; col += 16) {
            const uint16_t* const here[3] = {at[0] + col, at[1] + col, at[2] + col};
            shade16(lmap, emap1, here, out + 320 * row + col, std::make_integer_sequence<int, 16>{});
        }
    }
}
#endif

}  // namespace

// The first row looks one row above the plane and the first pixel one byte before it;
// those reads see a flat 0. The other rows take their three table offsets in one
// pass (in vectors), look them up in a second and split the red and green bytes into
// their planes in a third (in vectors): a row of single bytes stored alternately into
// two planes costs the CPU twice the time of one stream of pairs.
void _bump_plain(const unsigned char* lmap, const unsigned char* emap1, int lx, int ly, const unsigned char* h) {
    unsigned char* const out = vesabuffer;
    firstrow(out, lmap, emap1, lx, ly, h);
    uint16_t light1[320], light2[320], texel[320];
    uint16_t both[320];   // red in the low byte, green in the high one (sums wrap: not saturated)
    for (int row = 1; row < 199; ++row) {
        const unsigned char* c = h + 320 * row;
        const int v1 = ly + 128 - (row + 1), v2 = ly + 128 + (row + 1) - 200, v3 = -(row + 1);
        for (int col = 0; col < 320; ++col) {
            const int gx = 4 * (c[col - 1] - c[col + 1]);
            const int gy = 4 * (c[col - 320] - c[col + 320]);
            light1[col] = static_cast<uint16_t>(256 * ((gy + v1) & 255) + ((gx + lx + 128 - (col + 1)) & 255));
            light2[col] = static_cast<uint16_t>(256 * ((gy + v2) & 255) + ((gx + lx + 128 + (col + 1) - 320) & 255));
            texel[col] = static_cast<uint16_t>(128 * ((gy + v3) & 127) + ((gx - (col + 1)) & 127));
        }
        for (int col = 0; col < 320; ++col) {
            const int e = emap1[texel[col]];
            both[col] = static_cast<uint16_t>(((e + lmap[light1[col]]) & 255) | (e + lmap[light2[col]]) << 8);
        }
        unsigned char* red = out + 320 * row;
        unsigned char* green = red + frame_plane;
        for (int col = 0; col < 320; ++col) {
            red[col] = static_cast<unsigned char>(both[col]);
            green[col] = static_cast<unsigned char>(both[col] >> 8);
        }
    }
}

namespace {

struct shade_path {
    const char* name;
    bool (*runs)();
    void (*shade)(const unsigned char*, const unsigned char*, int, int, const unsigned char*);
};

const shade_path shade_paths[] = {
    {"plain", path_always, _bump_plain},
#if defined(QUILLON_X86_PATHS)
    {"avx2", path_has_avx2, bump_vec},
#elif defined(QUILLON_WASM_PATHS)
    {"simd128", path_always, bump_vec},
#endif
};

constinit path_table<shade_path> shade_table(shade_paths);

}  // namespace

std::vector<const char*> bump_paths() { return shade_table.names(); }

bool bump_path_select(const char* name) { return shade_table.select(name); }

const char* bump_path_current() { return shade_table.current().name; }

void _bump(const unsigned char* lmap, const unsigned char* emap1, int lx, int ly, const unsigned char* h) {
    shade_table.current().shade(lmap, emap1, lx, ly, h);
}

}  // namespace fx

void tunnelfx() {
    scaletunneltex();
    int cnt = 0;
    double rad = 0.0;
    while (curr_effect <= 11) {
        dotunn(map, tex, cnt, buffer);
        smooth8(buffer);
        int lx, ly;
        lightpath(rad, &lx, &ly);
        fx::_bump(lmap, emap1, lx, ly, buffer);
        blit();
        rad = nextrad(rad);
        cnt += 1;
    }
}
