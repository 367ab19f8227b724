// The third effect: the spinning logo over its plasma.
#include "scenes/logo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine3d/draw.h"
#include "engine3d/engine_setup.h"
#include "engine3d/projection.h"
#include "engine3d/universes.h"
#include "fx/plasma_rows.h"
#include "main/music.h"
#include "main/shared_tables.h"
#include "video/cpu_clones.h"
#include "res/loaders.h"
#include "scenes/angle_wrap.h"
#include "video/fades.h"
#include "video/frames.h"
#include "video/path_table.h"

#if defined(QUILLON_X86_PATHS)
#include <immintrin.h>
#elif defined(QUILLON_WASM_PATHS)
#include <wasm_simd128.h>
#endif

namespace {

// Kept for the whole run, as the original never released it; a second run of the
// scene (tests) replaces it.
unsigned char* logo_env = nullptr;

// A channel sum can dip below 0 where stab2's negative entries meet a dark picture
// byte; it is clamped rather than left to wrap into a bright byte.
inline unsigned char channel(int v) {
    // A sum of -30 + 10 + 5 is -15: the bare cast would store 241, the clamp stores 0.
    v = v < 0 ? 0 : v;
    return static_cast<unsigned char>(v > 255 ? 255 : v);
}

}  // namespace

void logo_setup(logostate* s, unsigned char* env) {
    TCAMERA& cam = scenalogo.camera;
    cam.x0 = 0;
    cam.y0 = 0;
    cam.z0 = 1640;
    cam.z_near = -500;
    cam.z_far = -10000;

    // The loading let the logo through without an ENV of its own because of this map.
    if (env == nullptr) {
        std::fprintf(stderr, "quillon: no memory for the logo's environment map\n");
        qbxerror(0);
    }
    // A struct copy: the pose and map fields set below change the alias alone, while arrays
    // reached through its pointers stay shared with object 0.
    s->alias = scenalogo.oggetti[0];
    TOBJECT& a = s->alias;
    a.x0 = 0;
    a.y0 = 0;
    a.z0 = 10;
    a.rx0 = 60;
    a.envmap = env;
    a.envwidth = a.envheight = 128;
    // The bit counts are the base-2 logarithms of the sizes (128 = 1 << 7), so both lines change
    // together, along with logo_envmap_bytes and the 128s in plasma_frame and the env kernels.
    a.envwidthbits = a.envheightbits = 7;
    a.rt_env = 1;

    rt_sort_type = 1;
    FORCE2SIDED = 0;
    new_render_type(&a);

    // logo_plasma steps the counters before it draws, so the first frame uses 396, -298 and 99.
    s->i1 = 400;
    s->j1 = -300;
    s->k1 = 100;
    // logo_settle only ever raises these flags, so a new run has to clear them here.
    s->bx = s->by = s->bz = 0;
}

namespace {

// Shared by every path: logo_plasma refreshes it, then the plain kernel reads the int tables in t
// and the vector kernels the 16-bit ones in h, which they may use only while narrow is set.
plasma_tables_kept tables_;

// One screen row, left to right: the pattern's counters run the other way.
inline void plasmarow(const plasma_row& p, int s3row, int s1row, const unsigned char* __restrict e,
                      unsigned char* __restrict r, unsigned char* __restrict g, unsigned char* __restrict b) {
    const int* __restrict s1 = p.s1;
    const int* __restrict s2twice = p.s2twice;
    const int* __restrict s2 = p.s2;
    const int* __restrict s3 = p.s3;
    for (int X = 0; X < 320; ++X) {
        // Each of the three waves feeds two channels, and the picture byte l lights all three
        // equally. The shift rounds down, so -5 >> 2 is -2; a division by 4 would give -1 and no
        // longer match the arithmetic shifts of the vector kernels.
        const int c0 = (s3row + s1[X]) >> 2;
        const int c1 = (s1row + s2twice[X]) >> 2;
        const int c2 = (s2[X] + s3[X]) >> 2;
        const int l = e[X];
        r[X] = channel(c0 + l + c1);
        g[X] = channel(c1 + l + c2);
        b[X] = channel(c2 + l + c0);
    }
}

// The row's right 128 pixels are its environment-map texels, in the other order.
inline void envrow(const unsigned char* r, const unsigned char* g, const unsigned char* b, unsigned char* texel) {
    // Column 0 takes pixel 319 and column 127 takes pixel 192. The fourth byte of a texel is
    // skipped, so it keeps whatever the map held before.
    for (int col = 0; col < 128; ++col, texel += 4) {
        texel[0] = r[319 - col];
        texel[1] = g[319 - col];
        texel[2] = b[319 - col];
    }
}

// The rows in the order of the pattern's counters; row and env are the kernels of a path.
template <typename Tables, typename Row, typename Env>
inline void plasma_frame(const logostate* s, const Tables& t, unsigned char* frame, Row row, Env env) {
    // The counters grow without bound in either direction; masking with 511 folds them into the
    // tables, negative values included: -298 & 511 is 214.
    const int i1 = s->i1, j1 = s->j1, k1 = s->k1;
    unsigned char* map = s->alias.envmap;
    for (int r = 0; r < 200; ++r) {
        // Lookups are chained: a value read from one table shifts the index into the next, or the
        // phases handed to plasma_row_at, which bends the pattern differently on each row. All of
        // this is constant along a row, so it stays outside the pixel loop.
        const int i2 = stab1[(j1 + r) & 511];
        const int j2 = stab1[(i1 + r) & 511];
        const int k2 = stab2[(r + k1 + 320) & 511];
        const int s3row = stab3[(j2 + r) & 511];
        const int s1row = stab1[(k2 + r) & 511];
        // The row counter runs up from the bottom of the screen, the column counter
        // leftwards from its right end: screen offset 63999 - (320 row + col).
        const int o = 63680 - 320 * r;
        // The three colour planes lie frame_plane bytes apart, and o is the row's start in each:
        // 63680, the bottom row, for r = 0, and 0, the top row, for r = 199.
        unsigned char* red = frame + o;
        unsigned char* green = frame + frame_plane + o;
        unsigned char* blue = frame + 2 * frame_plane + o;
        // The picture is read at the screen's own offset, so it stands still while the pattern
        // moves. The row has to be finished before env runs, because env reads the pixels back
        // from the frame; rows 0 to 127 at 512 bytes each fill the map exactly.
        row(plasma_row_at(t, k2, -r - i2, 2 * r + i2, j2), s3row, s1row, envlogo + o, red, green, blue);
        // This corner of the screen is also the logo's environment map.
        if (r < 128) env(red, green, blue, map + 4 * 128 * r);
    }
}

void logo_plasma_plain(const logostate* s, unsigned char* frame) {
    plasma_frame(s, tables_.t, frame, plasmarow, envrow);
}

#if defined(QUILLON_X86_PATHS)
__attribute__((target("avx2"))) inline __m256i load16(const int16_t* q) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
}

// The pack works within 128-bit halves; the permute puts the 32 bytes back in order.
__attribute__((target("avx2"))) inline void store(unsigned char* at, __m256i lo, __m256i hi) {
    // The pack leaves the 64-bit quarters as lo, hi, lo, hi; 0xD8 selects quarters 0, 2, 1, 3,
    // which gives lo, lo, hi, hi.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8));
}

// Sixteen pixels a vector in 16-bit lanes (the narrow tables keep every sum inside
// them); the unsigned pack is the clamp to 0..255 of both ends.
__attribute__((target("avx2"))) void plasmarow_avx2(const plasma_row16& p, int s3row, int s1row,
                                                    const unsigned char* e, unsigned char* r, unsigned char* g,
                                                    unsigned char* b) {
    const __m256i a0 = _mm256_set1_epi16(static_cast<int16_t>(s3row));
    const __m256i a1 = _mm256_set1_epi16(static_cast<int16_t>(s1row));
    for (int X = 0; X < 320; X += 32) {
        __m256i out[3][2];
        for (int half = 0; half < 2; ++half) {
            const int x = X + 16 * half;
            const __m256i c0 = _mm256_srai_epi16(_mm256_add_epi16(a0, load16(p.s1 + x)), 2);
            const __m256i c1 = _mm256_srai_epi16(_mm256_add_epi16(a1, load16(p.s2twice + x)), 2);
            const __m256i c2 = _mm256_srai_epi16(_mm256_add_epi16(load16(p.s2 + x), load16(p.s3 + x)), 2);
            // This widening fills the whole register in order, so each half loads its own 16
            // bytes; the last load covers pixels 304 to 319 and stays inside the row.
            const __m256i l = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e + x)));
            out[0][half] = _mm256_add_epi16(_mm256_add_epi16(c0, l), c1);
            out[1][half] = _mm256_add_epi16(_mm256_add_epi16(c1, l), c2);
            out[2][half] = _mm256_add_epi16(_mm256_add_epi16(c2, l), c0);
        }
        store(r + X, out[0][0], out[0][1]);
        store(g + X, out[1][0], out[1][1]);
        store(b + X, out[2][0], out[2][1]);
    }
}

// Sixteen texels a step, in the x86-64 baseline's SSE2 (the AVX2 path calls it): each
// plane's bytes reversed, interleaved into red, green, blue and the texel's own fourth
// byte, which the map keeps untouched.
void envrow_sse2(const unsigned char* r, const unsigned char* g, const unsigned char* b, unsigned char* texel) {
    // SSE2 has no general byte shuffle, so the reversal takes three steps: the four dwords, the
    // words within each dword, then the bytes within each word. The first four bytes go from 0 1 2
    // 3 to 12 13 14 15, then 14 15 12 13, then 15 14 13 12.
    auto reversed = [](const unsigned char* q) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        v = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
        v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
        return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    };
    // In little-endian order the top byte of a 32-bit lane is the texel's fourth byte in memory,
    // which this mask selects.
    const __m128i fourth = _mm_set1_epi32(static_cast<int>(0xFF000000u)), zero = _mm_setzero_si128();
    for (int k = 0; k < 8; ++k) {
        // Screen columns 304 - 16k .. 319 - 16k are texels 16k .. 16k + 15.
        const int X = 304 - 16 * k;
        const __m128i R = reversed(r + X), G = reversed(g + X), B = reversed(b + X);
        const __m128i rg[2] = {_mm_unpacklo_epi8(R, G), _mm_unpackhi_epi8(R, G)};
        const __m128i b0[2] = {_mm_unpacklo_epi8(B, zero), _mm_unpackhi_epi8(B, zero)};
        // Each q writes four texels: q >> 1 picks the lower or upper eight of the sixteen, q & 1
        // the half of those. For q = 2 that is texels 8 to 11, at byte 32 of the block.
        for (int q = 0; q < 4; ++q) {
            __m128i* const at = reinterpret_cast<__m128i*>(texel + 64 * k + 16 * q);
            const __m128i rgb = q & 1 ? _mm_unpackhi_epi16(rg[q >> 1], b0[q >> 1]) : _mm_unpacklo_epi16(rg[q >> 1], b0[q >> 1]);
            // Read, mask and merge: blue was interleaved with zero, so rgb has 0 in the fourth
            // byte and the OR leaves the kept one intact.
            _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(at), fourth), rgb));
        }
    }
}

void logo_plasma_avx2(const logostate* s, unsigned char* frame) {
    if (!tables_.narrow) return logo_plasma_plain(s, frame);
    plasma_frame(s, tables_.h, frame, plasmarow_avx2, envrow_sse2);
}
#endif

#if defined(QUILLON_WASM_PATHS)
// The AVX2 path's steps eight pixels a vector: the saturating narrow is the same clamp.
void plasmarow_simd128(const plasma_row16& p, int s3row, int s1row, const unsigned char* e, unsigned char* r,
                       unsigned char* g, unsigned char* b) {
    const v128_t a0 = wasm_i16x8_splat(static_cast<int16_t>(s3row)), a1 = wasm_i16x8_splat(static_cast<int16_t>(s1row));
    for (int X = 0; X < 320; X += 16) {
        v128_t out[3][2];
        const v128_t logo = wasm_v128_load(e + X);
        for (int half = 0; half < 2; ++half) {
            const int x = X + 8 * half;
            const v128_t c0 = wasm_i16x8_shr(wasm_i16x8_add(a0, wasm_v128_load(p.s1 + x)), 2);
            const v128_t c1 = wasm_i16x8_shr(wasm_i16x8_add(a1, wasm_v128_load(p.s2twice + x)), 2);
            const v128_t c2 = wasm_i16x8_shr(wasm_i16x8_add(wasm_v128_load(p.s2 + x), wasm_v128_load(p.s3 + x)), 2);
            const v128_t l = half ? wasm_u16x8_extend_high_u8x16(logo) : wasm_u16x8_extend_low_u8x16(logo);
            out[0][half] = wasm_i16x8_add(wasm_i16x8_add(c0, l), c1);
            out[1][half] = wasm_i16x8_add(wasm_i16x8_add(c1, l), c2);
            out[2][half] = wasm_i16x8_add(wasm_i16x8_add(c2, l), c0);
        }
        wasm_v128_store(r + X, wasm_u8x16_narrow_i16x8(out[0][0], out[0][1]));
        wasm_v128_store(g + X, wasm_u8x16_narrow_i16x8(out[1][0], out[1][1]));
        wasm_v128_store(b + X, wasm_u8x16_narrow_i16x8(out[2][0], out[2][1]));
    }
}

void envrow_simd128(const unsigned char* r, const unsigned char* g, const unsigned char* b, unsigned char* texel) {
    auto reversed = [](const unsigned char* q) {
        const v128_t v = wasm_v128_load(q);
        // Unlike SSE2, wasm has a full byte shuffle, so one instruction reverses the sixteen
        // bytes.
        return wasm_i8x16_shuffle(v, v, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    };
    const v128_t fourth = wasm_i32x4_splat(static_cast<int>(0xFF000000u)), zero = wasm_i32x4_splat(0);
    for (int k = 0; k < 8; ++k) {
        const int X = 304 - 16 * k;
        const v128_t R = reversed(r + X), G = reversed(g + X), B = reversed(b + X);
        // Indices from 16 up pick from the second operand, so these shuffles interleave red with
        // green, and below blue with zero, like the SSE2 unpacks.
        const v128_t rg[2] = {wasm_i8x16_shuffle(R, G, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23),
                              wasm_i8x16_shuffle(R, G, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31)};
        const v128_t b0[2] = {wasm_i8x16_shuffle(B, zero, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23),
                              wasm_i8x16_shuffle(B, zero, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31)};
        for (int q = 0; q < 4; ++q) {
            unsigned char* const at = texel + 64 * k + 16 * q;
            const v128_t lo = rg[q >> 1], hi = b0[q >> 1];
            // Words 0 to 7 come from the red-green pairs and 8 to 15 from the blue-zero pairs, so
            // each texel gets one of each.
            const v128_t rgb = q & 1 ? wasm_i16x8_shuffle(lo, hi, 4, 12, 5, 13, 6, 14, 7, 15)
                                     : wasm_i16x8_shuffle(lo, hi, 0, 8, 1, 9, 2, 10, 3, 11);
            wasm_v128_store(at, wasm_v128_or(wasm_v128_and(wasm_v128_load(at), fourth), rgb));
        }
    }
}

void logo_plasma_simd128(const logostate* s, unsigned char* frame) {
    if (!tables_.narrow) return logo_plasma_plain(s, frame);
    plasma_frame(s, tables_.h, frame, plasmarow_simd128, envrow_simd128);
}
#endif

// One way to draw the plasma: runs tells whether this machine can execute it, and plasma draws a
// whole frame together with its map.
struct plasma_path {
    const char* name;
    bool (*runs)();
    void (*plasma)(const logostate*, unsigned char*);
};

const plasma_path plasma_paths[] = {
    {"plain", path_always, logo_plasma_plain},
#if defined(QUILLON_X86_PATHS)
    {"avx2", path_has_avx2, logo_plasma_avx2},
#endif
#if defined(QUILLON_WASM_PATHS)
    {"simd128", path_always, logo_plasma_simd128},
#endif
};

// constinit makes the compiler reject any run-time initialisation, so the table is ready before
// other static objects are constructed.
constinit path_table<plasma_path> plasma_table(plasma_paths);

}  // namespace

std::vector<const char*> logo_plasma_paths() { return plasma_table.names(); }

bool logo_plasma_path_select(const char* name) { return plasma_table.select(name); }

const char* logo_plasma_path_current() { return plasma_table.current().name; }

// The counters move at different speeds: modulo 512, i1 returns after 128 calls, j1 after 256 and
// k1 after 512, so with unchanged tables the pattern repeats every 512 frames.
void logo_plasma(logostate* s, unsigned char* frame) {
    s->i1 -= 4;
    s->j1 += 2;
    s->k1 -= 1;
    // The refresh comes before the dispatch because the chosen path reads both the tables and
    // narrow from tables_.
    tables_.refresh();
    plasma_table.current().plasma(s, frame);
}

// Wrapping here matters to logo_settle, which takes over these angles and compares them with plain
// 90 and 180.
void logo_tumble(logostate* s) {
    TOBJECT& a = s->alias;
    a.rx0 = wrap_degrees(a.rx0 + 1);
    a.ry0 = wrap_degrees(a.ry0 + 2);
    a.rz0 = wrap_degrees(a.rz0 - 1);
}

// Each flag latches once its angle comes within 6 degrees of the target. The steps are at most 2
// degrees, so the window cannot be jumped over.
void logo_settle(logostate* s) {
    TOBJECT& a = s->alias;
    // This step is unconditional, so x turns 2 degrees a call until bx is set. From 83 it goes to
    // 84, which is 6 away from 90 and sets the flag.
    a.rx0 += 1;
    if (std::abs(a.rx0 - 90) <= 6) s->bx = 1;
    if (!s->bx) a.rx0 += 1;
    // From 172, y is 8 away and moves to 174; the next call finds it 6 away, sets by and leaves it
    // at 174 until the final snap to 180.
    if (std::abs(a.ry0 - 180) <= 6) s->by = 1;
    if (!s->by) a.ry0 += 2;
    if (std::abs(a.rz0 - 180) <= 6) s->bz = 1;
    if (!s->bz) a.rz0 -= 1;
    // The z angle settles near 180 but the held pose has it at 0.
    if (s->bx && s->by && s->bz) {
        // The flags stay set, so every later call ends here too and undoes the step on x: 90
        // becomes 91 and is put back to 90, which holds the pose still.
        a.rx0 = 90;
        a.ry0 = 180;
        a.rz0 = 0;
    }
    a.rx0 = wrap_degrees(a.rx0);
    a.ry0 = wrap_degrees(a.ry0);
    a.rz0 = wrap_degrees(a.rz0);
}

void logo() {
    std::free(logo_env);
    // Zeroed memory matters because the map kernels never write the fourth byte of a texel. A
    // failed allocation is passed on as null for logo_setup to report.
    logo_env = static_cast<unsigned char*>(std::calloc(logo_envmap_bytes, 1));
    logostate s;
    logo_setup(&s, logo_env);

    // dest_3d still points at the first frame, which is vesabuffer here: every effect
    // before this one presents through blitnoblur.
    while (curr_effect <= 4) {
        // The plasma goes first: it overwrites the whole frame, so nothing needs clearing, and it
        // fills the map that the logo drawn over it is shaded with.
        logo_plasma(&s, vesabuffer);
        logo_tumble(&s);
        draw_object(&s.alias, scenalogo.camera);
        blitnoblur();
    }
    // The same state carries on, so neither the plasma nor the logo jumps when the tumble turns
    // into the settling.
    while (curr_effect <= 5) {
        logo_plasma(&s, vesabuffer);
        logo_settle(&s);
        draw_object(&s.alias, scenalogo.camera);
        blitnoblur();
    }
    // Nothing is redrawn from here on: each pass works on what the previous one left in
    // vesabuffer. Both fades present 255 frames whatever curr_effect says.
    for (int i = 0; i < 255; ++i) {
        fade_white(vesabuffer);
        blitnoblur();
    }
    for (int i = 0; i < 255; ++i) {
        fade_out(zoccola, vesabuffer);
        blitnoblur();
    }
}
