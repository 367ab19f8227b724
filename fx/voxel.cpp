// Voxel landscape: a camera flies low over a plasma height field coloured from a
// 256x256 picture. 25 slices are drawn near to far; each column keeps its highest row
// and fills every newly visible stretch with a gradient from the terrain in front.
#include "fx/voxel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "main/music.h"
#include "main/shared_tables.h"
#include "video/cpu_clones.h"
#include "video/frames.h"
#include "video/path_table.h"

#if defined(QUILLON_X86_PATHS)
#include <immintrin.h>
#endif

voxbuf sux[320];
unsigned char colourplanes[3][65793];

namespace {

#if defined(QUILLON_X86_PATHS)
// The colour planes interleaved for the vector path, so that three gathers of four
// bytes fetch the four neighbours of a point in all three planes: from word k of
// redgreen (red[k], green[k]) the bytes red[k], green[k], red[k + 1], green[k + 1];
// from word k of blues (blue[k], blue[k + 256]) blue[k], blue[k + 256], blue[k + 1],
// blue[k + 257].
uint16_t redgreen[65793];
uint16_t blues[65537];
#endif

// The neighbours k + 1 and k + 256 are plain offsets: column 255 reads column 0 of the
// next row and row 255 reads the guard row that follows each plane.
inline int sample(const unsigned char* p, unsigned k, int fx, int fy) {
    const int top = 256 * p[k] + (p[k + 1] - p[k]) * fx;
    const int bottom = 256 * p[k + 256] + (p[k + 257] - p[k + 256]) * fx;
    return 256 * top + (bottom - top) * fy;
}

inline unsigned texel(uint32_t x, uint32_t y) { return 256 * ((y >> 16) & 255) + ((x >> 16) & 255); }
inline int frac(uint32_t v) { return static_cast<int>((v >> 8) & 255); }

inline int sampleat(const unsigned char* p, uint32_t x, uint32_t y) {
    return sample(p, texel(x, y), frac(x), frac(y));
}

// Map coordinates only matter modulo 2^24, so a coordinate past the int range wraps
// at 32 bits instead of overflowing.
inline int wrapcoord(double v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(v)));
}

}  // namespace

int bilinear(const unsigned char* plane, int x, int y) {
    return sampleat(plane, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
}

namespace fx {

void _tables() {
    for (int k = 0; k < 512; ++k) {
        const double theta = 6.283184 * k * 0.00390625;
        stab1[k] = static_cast<int>(128 + 127 * (std::cos(2 * std::sin(theta)) + std::cos(theta)));
        stab2[k] = static_cast<int>(128 + 127 * (std::sin(theta) + std::cos(theta)));
    }
}

}  // namespace fx

void voxelguardrows() {
    // Each plane gets its own guard row, a copy of row 255 (plus its first byte again,
    // as in the height map), so that row 255 is its own lower neighbour. Copied out:
    // in place, the guard rows of the red and green planes would overwrite row 0 of
    // the plane that follows.
    for (int p = 0; p < 3; ++p) {
        unsigned char* plane = colourplanes[p];
        std::memcpy(plane, cmap + 65536 * p, 65536);
        std::memcpy(plane + 65536, plane + 65280, 256);
        plane[65792] = plane[65536];
    }
#if defined(QUILLON_X86_PATHS)
    const unsigned char *r = colourplanes[0], *g = colourplanes[1], *b = colourplanes[2];
    for (unsigned k = 0; k < 65793; ++k) redgreen[k] = static_cast<uint16_t>(r[k] | g[k] << 8);
    for (unsigned k = 0; k < 65537; ++k) blues[k] = static_cast<uint16_t>(b[k] | b[k + 256] << 8);
#endif
}

namespace {

// Along a stored row (point-reversed, so x runs from 255 down to 0) each of the three
// table terms walks its table with a fixed stride: +1, -1 and -2 entries. Copies laid
// out in that order, unrolled past the wrap, turn every term into a forward run that
// the row reads with plain vector loads. T holds the terms and their sum: 16 bits
// where the tables' values allow it give twice the lanes.
template <typename T>
[[gnu::always_inline]] inline void plasmarows(int i1, int j1) {
    T up2[768];           // stab2[k & 511]
    T down1[768];         // stab1[-k & 511]
    T down1by2[2][512];   // stab1[2 * (-k & 255) + parity]
    for (unsigned k = 0; k < 768; ++k) {
        up2[k] = static_cast<T>(stab2[k & 511]);
        down1[k] = static_cast<T>(stab1[(0u - k) & 511]);
    }
    for (unsigned k = 0; k < 512; ++k)
        for (unsigned parity = 0; parity < 2; ++parity)
            down1by2[parity][k] = static_cast<T>(stab1[2 * ((0u - k) & 255) + parity]);
    for (int y = 0; y < 256; ++y) {
        const int p = stab2[(j1 + y) & 511];
        const int q = stab2[(i1 + y) & 511];
        const int r = stab1[y];
        const T w = static_cast<T>(stab2[(r + y) & 511]);
        // Stored index j holds x = 255 - j: the terms' indices are 2y - 255 + q + j,
        // r + 255 - j and 510 - y + p - 2j, modulo 512.
        const unsigned u = static_cast<unsigned>(y);
        const T* t1 = up2 + ((2 * u - 255u + static_cast<unsigned>(q)) & 511);
        const T* t2 = down1 + ((0u - static_cast<unsigned>(r) - 255u) & 511);
        const unsigned c0 = (510u - u + static_cast<unsigned>(p)) & 511;
        const T* t3 = down1by2[c0 & 1] + ((0u - (c0 >> 1)) & 255);
        // Stored point-reversed: offsets 65536 down to 1; offset 0 is never written.
        unsigned char* row = hmap + 65281 - 256 * y;
        for (int j = 0; j < 256; ++j) {
            T h = static_cast<T>(static_cast<T>(t1[j] + t2[j] + t3[j] + w) >> 2);
            if (h > 245) h = 245;
            if (h < 10) h = 10;
            row[j] = static_cast<unsigned char>(h);
        }
    }
}

}  // namespace

QUILLON_CLONES void dotexture(int i1, int j1) {
    // Four terms of at most 2^13 in size sum within 16 bits.
    bool narrow = true;
    for (int k = 0; k < 512; ++k) narrow &= stab1[k] >= -8192 && stab1[k] < 8192 && stab2[k] >= -8192 && stab2[k] < 8192;
    if (narrow)
        plasmarows<int16_t>(i1, j1);
    else
        plasmarows<int>(i1, j1);
    std::memcpy(hmap + 65536, hmap + 65280, 256);
    hmap[65792] = hmap[65536];
}

namespace {

// Fills rows from `top` of column c up the screen, `rows` of them, from colour (r, g, b)
// growing by (dr, dg, db) a row; returns the colour after the last row. Two rows a step:
// the spans are short (8 rows on average) and end where no branch predictor can guess,
// so fewer steps mean fewer wrong guesses.
inline rgbvar fillspan(int c, int top, int rows, rgbvar v, rgbvar dv) {
    int r = v.r, g = v.g, b = v.b;
    unsigned char* o = vesabuffer + mul320[top] + c;
    int left = rows;
    for (; left >= 2; left -= 2, o -= 640) {
        o[0] = static_cast<unsigned char>(r >> 16);
        o[frame_plane] = static_cast<unsigned char>(g >> 16);
        o[2 * frame_plane] = static_cast<unsigned char>(b >> 16);
        r += dv.r;
        g += dv.g;
        b += dv.b;
        o[-320] = static_cast<unsigned char>(r >> 16);
        o[frame_plane - 320] = static_cast<unsigned char>(g >> 16);
        o[2 * frame_plane - 320] = static_cast<unsigned char>(b >> 16);
        r += dv.r;
        g += dv.g;
        b += dv.b;
    }
    if (left) {
        o[0] = static_cast<unsigned char>(r >> 16);
        o[frame_plane] = static_cast<unsigned char>(g >> 16);
        o[2 * frame_plane] = static_cast<unsigned char>(b >> 16);
        r += dv.r;
        g += dv.g;
        b += dv.b;
    }
    return {r, g, b};
}

// The slice column by column from 319 down, sampling (px, py) and stepping back by
// (dx, dy).
void slice_plain(uint32_t px, uint32_t py, uint32_t dx, uint32_t dy, int hy, int s) {
    for (int c = 319; c >= 0; --c, px -= dx, py -= dy) {
        voxbuf& col = sux[c];
        const int h = sampleat(hmap, px, py) >> 16;
        // 64-bit: at distance 0 the product exceeds 32 bits; the row it gives lies far
        // below the screen, so that slice stays hidden.
        const int64_t d = ((static_cast<int64_t>(h - hy) * s) >> 11) + 128;
        const unsigned k = texel(px, py);
        if (d < col.y && d > 0) {
            const rgbvar now = {sampleat(colourplanes[0], px, py), sampleat(colourplanes[1], px, py),
                                sampleat(colourplanes[2], px, py)};
            if (col.r == -1) {
                col.r = now.r;
                col.g = now.g;
                col.b = now.b;
            } else if (col.r < 0) {
                const unsigned hk = static_cast<unsigned>(-col.r);
                const int hfx = col.g, hfy = col.b;
                col.r = sample(colourplanes[0], hk, hfx, hfy);
                col.g = sample(colourplanes[1], hk, hfx, hfy);
                col.b = sample(colourplanes[2], hk, hfx, hfy);
            }
            const int rows = col.y - static_cast<int>(d);
            const rgbvar step = {(now.r - col.r) / rows, (now.g - col.g) / rows, (now.b - col.b) / rows};
            const rgbvar end = fillspan(c, col.y, rows, {col.r, col.g, col.b}, step);
            col = {static_cast<int>(d), end.r, end.g, end.b};
        } else {
            col.r = -static_cast<int>(k);
            col.g = frac(px);
            col.b = frac(py);
        }
    }
}

#if defined(QUILLON_X86_PATHS)
// Eight columns at a time: the sample points, heights, rows and colours of a group in
// vector lanes (gathers fetch the texel pairs), the new state of its columns written
// back at once, and the group's spans drawn together, a screen row of eight columns
// at a time: neighbouring columns' spans mostly overlap, and one loop per group ends
// where a loop per column would be guessed wrong.
static_assert(sizeof(voxbuf) == 16, "two columns' states in 256 bits");

// The bilinear value from a texel's two rows, 256 top + (bottom - top) fy.
__attribute__((target("avx2"))) inline __m256i lerp8(__m256i top, __m256i bottom, __m256i fy) {
    return _mm256_add_epi32(_mm256_slli_epi32(top, 8), _mm256_mullo_epi32(_mm256_sub_epi32(bottom, top), fy));
}

// Bilinear heights at texels k with fractions fx, fy. Each gather reads four bytes:
// hmap[k] and hmap[k + 1] from k, hmap[k + 256] and hmap[k + 257] from k + 254, so that
// for texel 65535 the last byte read is the map's last, hmap[65792].
__attribute__((target("avx2"))) inline __m256i height8(__m256i k, __m256i fx, __m256i fy) {
    const __m256i low = _mm256_set1_epi32(255);
    const __m256i upper = _mm256_i32gather_epi32(reinterpret_cast<const int*>(hmap), k, 1);
    const __m256i lower = _mm256_i32gather_epi32(reinterpret_cast<const int*>(hmap + 254), k, 1);
    const __m256i a = _mm256_and_si256(upper, low), b = _mm256_and_si256(_mm256_srli_epi32(upper, 8), low);
    const __m256i c = _mm256_and_si256(_mm256_srli_epi32(lower, 16), low), d = _mm256_srli_epi32(lower, 24);
    const __m256i top = _mm256_add_epi32(_mm256_slli_epi32(a, 8), _mm256_mullo_epi32(_mm256_sub_epi32(b, a), fx));
    const __m256i bottom = _mm256_add_epi32(_mm256_slli_epi32(c, 8), _mm256_mullo_epi32(_mm256_sub_epi32(d, c), fx));
    return lerp8(top, bottom, fy);
}

// The bilinear colours of the three planes at texels k with fractions fx, fy (each
// 0..255). A row's value 256 a + (b - a) fx is a (256 - fx) + b fx: one multiply-add of
// the byte pair against the weight pair.
__attribute__((target("avx2"))) inline void colours8(__m256i k, __m256i fx, __m256i fy, __m256i& r, __m256i& g,
                                                     __m256i& b) {
    const __m256i weights = _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(256), fx), _mm256_slli_epi32(fx, 16));
    const __m256i words = _mm256_set1_epi32(0x00ff00ff);
    const __m256i up = _mm256_i32gather_epi32(reinterpret_cast<const int*>(redgreen), k, 2);
    const __m256i down = _mm256_i32gather_epi32(reinterpret_cast<const int*>(redgreen + 256), k, 2);
    const __m256i blue = _mm256_i32gather_epi32(reinterpret_cast<const int*>(blues), k, 2);
    r = lerp8(_mm256_madd_epi16(_mm256_and_si256(up, words), weights),
              _mm256_madd_epi16(_mm256_and_si256(down, words), weights), fy);
    g = lerp8(_mm256_madd_epi16(_mm256_and_si256(_mm256_srli_epi32(up, 8), words), weights),
              _mm256_madd_epi16(_mm256_and_si256(_mm256_srli_epi32(down, 8), words), weights), fy);
    b = lerp8(_mm256_madd_epi16(_mm256_and_si256(blue, words), weights),
              _mm256_madd_epi16(_mm256_and_si256(_mm256_srli_epi32(blue, 8), words), weights), fy);
}

// n / rows truncated toward zero, through doubles: every int32 quotient of a divisor
// of at least 1 comes out exact (the rounded quotient never reaches the next integer).
__attribute__((target("avx2"))) inline __m256i divide8(__m256i n, __m256d rows_lo, __m256d rows_hi) {
    const __m128i lo = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(n)), rows_lo));
    const __m128i hi = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(n, 1)), rows_hi));
    return _mm256_set_m128i(hi, lo);
}

// Whether the visible lanes' numerators and divisors all lie strictly within 2^24,
// where single precision divides exactly just as double does (the show's colour
// differences stay below 255 x 65536).
__attribute__((target("avx2"))) inline __m256i beyond24(__m256i v) {
    const __m256i high = _mm256_set1_epi32((1 << 24) - 1), low = _mm256_set1_epi32(-((1 << 24) - 1));
    return _mm256_or_si256(_mm256_cmpgt_epi32(v, high), _mm256_cmpgt_epi32(low, v));
}
__attribute__((target("avx2"))) inline bool within24(__m256i a, __m256i b, __m256i c, __m256i rows, __m256i visible) {
    const __m256i out = _mm256_or_si256(_mm256_or_si256(beyond24(a), beyond24(b)), _mm256_or_si256(beyond24(c), beyond24(rows)));
    return _mm256_testz_si256(out, visible);
}

// The largest and smallest of eight lanes, in every lane.
__attribute__((target("avx2"))) inline __m256i hmax8(__m256i v) {
    v = _mm256_max_epi32(v, _mm256_permute2x128_si256(v, v, 1));
    v = _mm256_max_epi32(v, _mm256_shuffle_epi32(v, 0x4e));
    return _mm256_max_epi32(v, _mm256_shuffle_epi32(v, 0xb1));
}
__attribute__((target("avx2"))) inline __m256i hmin8(__m256i v) {
    v = _mm256_min_epi32(v, _mm256_permute2x128_si256(v, v, 1));
    v = _mm256_min_epi32(v, _mm256_shuffle_epi32(v, 0x4e));
    return _mm256_min_epi32(v, _mm256_shuffle_epi32(v, 0xb1));
}

// The lanes hold the columns c0 + 0, 2, 4, 6, 1, 3, 5, 7: the order in which the 4x4
// transposes of two voxbufs a 256-bit load give them.
__attribute__((target("avx2"))) void slice_avx2(uint32_t x1, uint32_t y1, uint32_t dx, uint32_t dy, int hy, int s) {
    static constexpr int lanecol[8] = {0, 2, 4, 6, 1, 3, 5, 7};
    const __m256i lanes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanecol));
    // Column c samples (x1, y1) - (319 - c) (dx, dy), wrapping at 32 bits.
    __m256i px = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(x1 - 319u * dx)),
                                  _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int>(dx))));
    __m256i py = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(y1 - 319u * dy)),
                                  _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int>(dy))));
    const __m256i stepx = _mm256_set1_epi32(static_cast<int>(8u * dx)), stepy = _mm256_set1_epi32(static_cast<int>(8u * dy));
    const __m256i low = _mm256_set1_epi32(255), row = _mm256_set1_epi32(0xff00), texels = _mm256_set1_epi32(0xffff);
    const __m256i zero = _mm256_setzero_si256(), none = _mm256_set1_epi32(-1), one = _mm256_set1_epi32(1);
    const __m256i camera = _mm256_set1_epi32(hy), scale = _mm256_set1_epi32(s), horizon = _mm256_set1_epi32(128);
    // Byte 2 of each lane (bits 16..23, the colour) to bytes 0..3 (red), 4..7 (green),
    // 8..11 (blue) of its half; byte 0 of each lane (the row mask) to 12..15.
    const __m256i pick_r = _mm256_setr_epi8(2, 6, 10, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                            2, 6, 10, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i pick_g = _mm256_setr_epi8(-1, -1, -1, -1, 2, 6, 10, 14, -1, -1, -1, -1, -1, -1, -1, -1,
                                            -1, -1, -1, -1, 2, 6, 10, 14, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i pick_b = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 2, 6, 10, 14, -1, -1, -1, -1,
                                            -1, -1, -1, -1, -1, -1, -1, -1, 2, 6, 10, 14, -1, -1, -1, -1);
    const __m256i pick_m = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12,
                                            -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12);
    for (int c0 = 0; c0 < 320; c0 += 8, px = _mm256_add_epi32(px, stepx), py = _mm256_add_epi32(py, stepy)) {
        const __m256i k = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(py, 8), row),
                                          _mm256_and_si256(_mm256_srli_epi32(px, 16), low));
        const __m256i fx = _mm256_and_si256(_mm256_srli_epi32(px, 8), low);
        const __m256i fy = _mm256_and_si256(_mm256_srli_epi32(py, 8), low);
        const __m256i h = _mm256_srai_epi32(height8(k, fx, fy), 16);
        const __m256i d = _mm256_add_epi32(_mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(h, camera), scale), 11),
                                           horizon);

        __m256i* cols = reinterpret_cast<__m256i*>(sux + c0);
        const __m256i m0 = _mm256_loadu_si256(cols), m1 = _mm256_loadu_si256(cols + 1);
        const __m256i m2 = _mm256_loadu_si256(cols + 2), m3 = _mm256_loadu_si256(cols + 3);
        const __m256i t0 = _mm256_unpacklo_epi32(m0, m1), t1 = _mm256_unpackhi_epi32(m0, m1);
        const __m256i t2 = _mm256_unpacklo_epi32(m2, m3), t3 = _mm256_unpackhi_epi32(m2, m3);
        const __m256i y = _mm256_unpacklo_epi64(t0, t2), r = _mm256_unpackhi_epi64(t0, t2);
        const __m256i g = _mm256_unpacklo_epi64(t1, t3), b = _mm256_unpackhi_epi64(t1, t3);

        const __m256i visible = _mm256_and_si256(_mm256_cmpgt_epi32(y, d), _mm256_cmpgt_epi32(d, zero));
        const unsigned shown = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(visible)));
        // Hidden columns remember the point.
        __m256i ny = y, nr = _mm256_sub_epi32(zero, k), ng = fx, nb = fy;
        if (shown) {
            __m256i nowr, nowg, nowb;
            colours8(k, fx, fy, nowr, nowg, nowb);
            const __m256i fresh = _mm256_cmpeq_epi32(r, none);
            const __m256i marked = _mm256_andnot_si256(fresh, _mm256_cmpgt_epi32(zero, r));
            __m256i startr = r, startg = g, startb = b;
            if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(marked, visible)))) {
                // A marker's texel is 0..65535; the mask only keeps any other value
                // from reading outside the planes.
                const __m256i hk = _mm256_and_si256(_mm256_sub_epi32(zero, r), texels);
                __m256i hr, hg, hb;
                colours8(hk, g, b, hr, hg, hb);
                startr = _mm256_blendv_epi8(startr, hr, marked);
                startg = _mm256_blendv_epi8(startg, hg, marked);
                startb = _mm256_blendv_epi8(startb, hb, marked);
            }
            startr = _mm256_blendv_epi8(startr, nowr, fresh);
            startg = _mm256_blendv_epi8(startg, nowg, fresh);
            startb = _mm256_blendv_epi8(startb, nowb, fresh);
            const __m256i rows = _mm256_blendv_epi8(one, _mm256_sub_epi32(y, d), visible);
            const __m256i spanr = _mm256_sub_epi32(nowr, startr), spang = _mm256_sub_epi32(nowg, startg);
            const __m256i spanb = _mm256_sub_epi32(nowb, startb);
            __m256i stepr, stepg, stepb;
            if (within24(spanr, spang, spanb, rows, visible)) {
                const __m256 rowsf = _mm256_cvtepi32_ps(rows);
                stepr = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(spanr), rowsf));
                stepg = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(spang), rowsf));
                stepb = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(spanb), rowsf));
            } else {
                const __m256d rows_lo = _mm256_cvtepi32_pd(_mm256_castsi256_si128(rows));
                const __m256d rows_hi = _mm256_cvtepi32_pd(_mm256_extracti128_si256(rows, 1));
                stepr = divide8(spanr, rows_lo, rows_hi);
                stepg = divide8(spang, rows_lo, rows_hi);
                stepb = divide8(spanb, rows_lo, rows_hi);
            }
            // The colour after the span: rows steps added to the start, as the fill does.
            ny = _mm256_blendv_epi8(y, d, visible);
            nr = _mm256_blendv_epi8(nr, _mm256_add_epi32(startr, _mm256_mullo_epi32(rows, stepr)), visible);
            ng = _mm256_blendv_epi8(ng, _mm256_add_epi32(startg, _mm256_mullo_epi32(rows, stepg)), visible);
            nb = _mm256_blendv_epi8(nb, _mm256_add_epi32(startb, _mm256_mullo_epi32(rows, stepb)), visible);
            // The spans of the group row by row, from the highest old top down to the
            // lowest new one: each row of the eight columns in one blend of eight bytes
            // per plane. A lane's colour at row t is its start plus (top - t) steps.
            const __m256i hiy = hmax8(_mm256_blendv_epi8(_mm256_set1_epi32(INT32_MIN), y, visible));
            const __m256i lod = hmin8(_mm256_blendv_epi8(_mm256_set1_epi32(INT32_MAX), d, visible));
            const int top = _mm256_cvtsi256_si32(hiy), bottom = _mm256_cvtsi256_si32(lod);
            const __m256i back = _mm256_sub_epi32(hiy, y);
            __m256i vr = _mm256_sub_epi32(startr, _mm256_mullo_epi32(back, stepr));
            __m256i vg = _mm256_sub_epi32(startg, _mm256_mullo_epi32(back, stepg));
            __m256i vb = _mm256_sub_epi32(startb, _mm256_mullo_epi32(back, stepb));
            unsigned char* o = vesabuffer + mul320[top] + c0;
            for (int t = top; t > bottom; --t, o -= 320) {
                const __m256i at = _mm256_set1_epi32(t);
                const __m256i in = _mm256_andnot_si256(_mm256_cmpgt_epi32(at, y), _mm256_and_si256(_mm256_cmpgt_epi32(at, d), visible));
                const __m256i bytes = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(vr, pick_r), _mm256_shuffle_epi8(vg, pick_g)),
                                                      _mm256_or_si256(_mm256_shuffle_epi8(vb, pick_b), _mm256_shuffle_epi8(in, pick_m)));
                const __m128i lo = _mm256_castsi256_si128(bytes), hi = _mm256_extracti128_si256(bytes, 1);
                const __m128i rg = _mm_unpacklo_epi8(lo, hi), bm = _mm_unpackhi_epi8(lo, hi);
                const __m128i mask = _mm_unpackhi_epi64(bm, bm);
                __m128i* pr = reinterpret_cast<__m128i*>(o);
                __m128i* pg = reinterpret_cast<__m128i*>(o + frame_plane);
                __m128i* pb = reinterpret_cast<__m128i*>(o + 2 * frame_plane);
                _mm_storel_epi64(pr, _mm_blendv_epi8(_mm_loadl_epi64(pr), rg, mask));
                _mm_storel_epi64(pg, _mm_blendv_epi8(_mm_loadl_epi64(pg), _mm_unpackhi_epi64(rg, rg), mask));
                _mm_storel_epi64(pb, _mm_blendv_epi8(_mm_loadl_epi64(pb), bm, mask));
                vr = _mm256_add_epi32(vr, stepr);
                vg = _mm256_add_epi32(vg, stepg);
                vb = _mm256_add_epi32(vb, stepb);
            }
        }
        const __m256i u0 = _mm256_unpacklo_epi32(ny, nr), u1 = _mm256_unpackhi_epi32(ny, nr);
        const __m256i u2 = _mm256_unpacklo_epi32(ng, nb), u3 = _mm256_unpackhi_epi32(ng, nb);
        _mm256_storeu_si256(cols, _mm256_unpacklo_epi64(u0, u2));
        _mm256_storeu_si256(cols + 1, _mm256_unpackhi_epi64(u0, u2));
        _mm256_storeu_si256(cols + 2, _mm256_unpacklo_epi64(u1, u3));
        _mm256_storeu_si256(cols + 3, _mm256_unpackhi_epi64(u1, u3));
    }
}
#endif

struct slice_path {
    const char* name;
    bool (*runs)();
    void (*slice)(uint32_t, uint32_t, uint32_t, uint32_t, int, int);
};

const slice_path slice_paths[] = {
    {"plain", path_always, nullptr},
#if defined(QUILLON_X86_PATHS)
    {"avx2", path_has_avx2, slice_avx2},
#endif
};

constinit path_table<slice_path> paths(slice_paths);

}  // namespace

std::vector<const char*> dovoxel1_paths() { return paths.names(); }

bool dovoxel1_path_select(const char* name) { return paths.select(name); }

const char* dovoxel1_path_current() { return paths.current().name; }

void dovoxel1(int x0, int y0, int x1, int y1, int hy, int s) {
    // Differences taken at 32 bits so that ends on either side of a coordinate wrap
    // still give the short step between them.
    const int32_t dx = static_cast<int32_t>(static_cast<uint32_t>(x1) - static_cast<uint32_t>(x0)) / 320;
    const int32_t dy = static_cast<int32_t>(static_cast<uint32_t>(y1) - static_cast<uint32_t>(y0)) / 320;
    const uint32_t px = static_cast<uint32_t>(x1), py = static_cast<uint32_t>(y1);
    const uint32_t sx = static_cast<uint32_t>(dx), sy = static_cast<uint32_t>(dy);
    // The vector paths work the rows out in 32 bits: only where (H - hy) s fits for
    // every height 0..255, so not at distance 0.
    const int64_t reach = std::max(std::abs(int64_t{hy}), std::abs(255 - int64_t{hy}));
    const slice_path& p = paths.current();
    if (p.slice && reach * std::abs(int64_t{s}) <= INT32_MAX)
        p.slice(px, py, sx, sy, hy, s);
    else
        slice_plain(px, py, sx, sy, hy, s);
}

void dovoxel(int x0, int y0, double angle) {
    const int hy = (bilinear(hmap, x0, y0) >> 16) - 32;
    for (voxbuf& col : sux) col = {199, -1, 0, 0};
    const double a = angle - 0.7853;
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(a + 1.5706), sb = std::sin(a + 1.5706);
    for (int d = 0; d <= 6553599; d = d + 262144 + (d >> 16)) {
        const int xa = wrapcoord(x0 + d * ca);
        const int ya = wrapcoord(y0 + d * sa);
        const int xb = wrapcoord(x0 + d * cb);
        const int yb = wrapcoord(y0 + d * sb);
        dovoxel1(xa, ya, xb, yb, hy, 1677721600 / (d + 1));
    }
    blitnoblur();
}

void voxelfx() {
    fx::_tables();
    voxelguardrows();
    // The plasma never writes offset 0 (texel 0,0); mid-range ground keeps that one
    // texel, where the camera starts, from standing out as a spike or a pit.
    hmap[0] = hmap_origin_height;
    int x0 = 0, y0 = 0;
    int i1 = 400, j1 = -200;
    while (curr_effect <= 8) {
        std::memset(vesabuffer, 0, frame_bytes);
        --i1;
        ++j1;
        dotexture(i1, j1);
        dovoxel(x0, y0, 0.0);
        x0 = wrapcoord(x0 + 20480 * cost[256]);
        y0 = wrapcoord(y0 + 20480 * sint[256]);
    }
}
