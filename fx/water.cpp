// The first effect: rain on a pond seen through a frame of leaves, the boat interlude,
// nine portraits that sharpen out of a blur and sink as rings of ripples, then calm.
#include "fx/water.h"

#include <cstdlib>
#include <cstring>

#include "main/music.h"
#include "main/random.h"
#include "main/shared_tables.h"
#include "scenes/boat.h"
#include "video/cpu_clones.h"
#include "video/fades.h"
#include "video/frames.h"
#include "video/pixels.h"
#include "video/path_table.h"

#if defined(QUILLON_X86_PATHS)
#include <immintrin.h>
#elif defined(QUILLON_WASM_PATHS)
#include <wasm_simd128.h>
#endif

int* old;
int* new_;
static int* tmp;

namespace {

constexpr int field_cells = 64000;
constexpr int step_first = 4801, step_last = 59840;   // row 15 col 1 .. row 187 col 0
constexpr int view_first = 4801, view_last = 59200;   // row 15 col 1 .. row 185 col 0
constexpr int sprite_rows = 48;

void swapfields() {
    tmp = old;
    old = new_;
    new_ = tmp;
}

// The recipe shared by every water phase after the drop.
void waterframe(const unsigned char* picture, bool fade, const sprdata* spr, int level) {
    dowater(old, new_);
    plotwater(new_, picture);
    if (fade) fade_in(buffer, buffer1);
    if (spr) putsprite32add(spr->pos_x, spr->pos_y, spr->dim_x, sprite_rows, spr->data[level], vesabuffer);
    putscreen32clip0(foglie, vesabuffer);
    blitnoblur();
    swapfields();
}

// rand is called for x first, then y.
void raindrop(int xrange, int xbase, int yrange, int ybase) {
    const int x = demo_rand() % xrange + xbase;
    const int y = demo_rand() % yrange + ybase;
    goccia(old, x, y);
}

}  // namespace

QUILLON_CLONES void dowater(const int* old, int* nw) {
    for (int p = step_first; p <= step_last; ++p) {
        const int s = old[p - 321] + old[p - 320] + old[p - 319] + old[p - 1] + old[p + 1] + old[p + 319] +
                      old[p + 320] + old[p + 321];
        const int h = nw[p];
        const int v = (s >> 2) - h - (h >> 8);
        nw[p] = v > 0 ? v : 0;
    }
}

// The displacements and lights of a run of pixels first, in vectors; then the
// look-ups, which go wherever the water sends them.
void plotwater_plain(const int* nw, const unsigned char* buffer) {
    unsigned char* const out = vesabuffer;
    constexpr int run = 320;
    int from[run], light[run];
    for (int o0 = view_first; o0 <= view_last; o0 += run) {
        const int n = view_last - o0 + 1 < run ? view_last - o0 + 1 : run;
        const int* h = nw + o0;
        for (int i = 0; i < n; ++i) {
            const int d = (h[i] + h[i + 1] + h[i + 320]) >> 4;
            const int src = o0 + i + d;
            from[i] = src > frame_plane - 1 ? frame_plane - 1 : src;
            light[i] = d >> 2;
        }
        for (int p = 0; p < 3; ++p) {
            const unsigned char* picture = buffer + p * frame_plane;
            unsigned char* o = out + p * frame_plane + o0;
            for (int i = 0; i < n; ++i) {
                const int c = picture[from[i]] + light[i];
                o[i] = static_cast<unsigned char>(c > 255 ? 255 : c);
            }
        }
    }
}

namespace {

// One pixel of the view, all three planes: the plain loop's formula.
inline void viewpixel(const int* nw, const unsigned char* buffer, unsigned char* out, int o) {
    const int d = (nw[o] + nw[o + 1] + nw[o + 320]) >> 4;
    const int src = o + d > frame_plane - 1 ? frame_plane - 1 : o + d;
    for (int p = 0; p < 3; ++p) {
        const int c = buffer[p * frame_plane + src] + (d >> 2);
        out[p * frame_plane + o] = static_cast<unsigned char>(c > 255 ? 255 : c);
    }
}

#if defined(QUILLON_X86_PATHS)
__attribute__((target("avx2"))) inline __m256i load(const int* q) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
}

// Two runs of 8 ints (the first in v0) as 16 saturated bytes, the first run's 8 in the
// low lane and the second's in the high one, each twice.
__attribute__((target("avx2"))) inline __m256i runbytes(__m256i v0, __m256i v1) {
    const __m256i w = _mm256_permute4x64_epi64(_mm256_packs_epi32(v0, v1), 0xd8);
    return _mm256_packus_epi16(w, w);
}

// The surface is smooth: in nearly every run of 8 pixels the sources lie within 16
// bytes of the lowest one, so each plane is one 16-byte load and a byte shuffle, two
// runs to a 32-byte vector. Most other runs lie within 32 bytes: two loads and two
// shuffles, each choosing only the offsets in its half. Windows are held back to end
// at the plane's last byte; runs spread wider still (about 1 in 50 on the show's
// water) take the plain formula pixel by pixel. The light, d >> 2 and never negative,
// saturates to a byte, and the saturating byte add then clamps exactly as the plain
// loop does.
__attribute__((target("avx2"))) void plotwater_avx2(const int* nw, const unsigned char* buffer) {
    unsigned char* const out = vesabuffer;
    const __m256i last = _mm256_set1_epi32(frame_plane - 1), lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i top16 = _mm256_set1_epi32(frame_plane - 16), top32 = _mm256_set1_epi32(frame_plane - 32);
    const __m256i fifteen = _mm256_set1_epi32(15), thirtyone = _mm256_set1_epi32(31);
    const __m256i low_half = _mm256_set1_epi8(0x70), sixteen = _mm256_set1_epi8(16);
    int o = view_first;
    for (; o + 16 <= view_last + 1; o += 16) {
        const int* h = nw + o;
        const __m256i d0 = _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(load(h), load(h + 1)), load(h + 320)), 4);
        const __m256i d1 =
            _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(load(h + 8), load(h + 9)), load(h + 328)), 4);
        const __m256i at0 = _mm256_add_epi32(_mm256_set1_epi32(o), lane);
        const __m256i at1 = _mm256_add_epi32(_mm256_set1_epi32(o + 8), lane);
        const __m256i src0 = _mm256_min_epi32(_mm256_add_epi32(at0, d0), last);
        const __m256i src1 = _mm256_min_epi32(_mm256_add_epi32(at1, d1), last);
        // Lowest and highest source of each run, in the lane of the run.
        const __m256i a = _mm256_permute2x128_si256(src0, src1, 0x20), b = _mm256_permute2x128_si256(src0, src1, 0x31);
        __m256i lo = _mm256_min_epi32(a, b), hi = _mm256_max_epi32(a, b);
        lo = _mm256_min_epi32(lo, _mm256_shuffle_epi32(lo, 0x4e));
        lo = _mm256_min_epi32(lo, _mm256_shuffle_epi32(lo, 0xb1));
        hi = _mm256_max_epi32(hi, _mm256_shuffle_epi32(hi, 0x4e));
        hi = _mm256_max_epi32(hi, _mm256_shuffle_epi32(hi, 0xb1));
        const __m256i below = _mm256_cmpgt_epi32(_mm256_setzero_si256(), lo);
        __m256i base = _mm256_min_epi32(lo, top16);
        __m256i miss = _mm256_or_si256(below, _mm256_cmpgt_epi32(_mm256_sub_epi32(hi, base), fifteen));
        const bool narrow = _mm256_testz_si256(miss, miss);
        if (!narrow) {
            base = _mm256_min_epi32(lo, top32);
            miss = _mm256_or_si256(below, _mm256_cmpgt_epi32(_mm256_sub_epi32(hi, base), thirtyone));
            if (!_mm256_testz_si256(miss, miss)) {
                for (int i = 0; i < 16; ++i) viewpixel(nw, buffer, out, o + i);
                continue;
            }
        }
        // Byte offsets into each window and the lights, each run's 8 in its lane.
        const __m256i off = runbytes(_mm256_sub_epi32(src0, _mm256_permute2x128_si256(base, base, 0x00)),
                                     _mm256_sub_epi32(src1, _mm256_permute2x128_si256(base, base, 0x11)));
        const __m256i light = runbytes(_mm256_srai_epi32(d0, 2), _mm256_srai_epi32(d1, 2));
        const int base0 = _mm256_cvtsi256_si32(base), base1 = _mm256_extract_epi32(base, 4);
        // Offsets 16..31 get the top bit (a zero from the first shuffle), 0..15 wrap
        // below zero (a zero from the second).
        const __m256i off_first = narrow ? off : _mm256_adds_epu8(off, low_half);
        const __m256i off_second = _mm256_sub_epi8(off, sixteen);
        for (int p = 0; p < 3; ++p) {
            const unsigned char* picture = buffer + p * frame_plane;
            const __m256i w = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(picture + base1),
                                                  reinterpret_cast<const __m128i*>(picture + base0));
            __m256i v = _mm256_shuffle_epi8(w, off_first);
            if (!narrow) {
                const __m256i w2 = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(picture + base1 + 16),
                                                       reinterpret_cast<const __m128i*>(picture + base0 + 16));
                v = _mm256_or_si256(v, _mm256_shuffle_epi8(w2, off_second));
            }
            v = _mm256_permute4x64_epi64(_mm256_adds_epu8(v, light), 0x08);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + p * frame_plane + o), _mm256_castsi256_si128(v));
        }
    }
    for (; o <= view_last; ++o) viewpixel(nw, buffer, out, o);
}

#endif

#if defined(QUILLON_WASM_PATHS)
// The AVX2 path's windows, one run of 8 pixels a step. A swizzle gives zero for any
// offset past 15, so the second window of a wide run just takes the offsets less 16.
void plotwater_simd128(const int* nw, const unsigned char* buffer) {
    unsigned char* const out = vesabuffer;
    const v128_t last = wasm_i32x4_splat(frame_plane - 1), lane = wasm_i32x4_make(0, 1, 2, 3);
    const v128_t sixteen = wasm_i8x16_splat(16);
    auto load = [](const int* q) { return wasm_v128_load(q); };
    auto bytes = [](v128_t a, v128_t b) {
        const v128_t w = wasm_i16x8_narrow_i32x4(a, b);
        return wasm_u8x16_narrow_i16x8(w, w);
    };
    int o = view_first;
    for (; o + 8 <= view_last + 1; o += 8) {
        const int* h = nw + o;
        const v128_t d0 = wasm_i32x4_shr(wasm_i32x4_add(wasm_i32x4_add(load(h), load(h + 1)), load(h + 320)), 4);
        const v128_t d1 = wasm_i32x4_shr(wasm_i32x4_add(wasm_i32x4_add(load(h + 4), load(h + 5)), load(h + 324)), 4);
        const v128_t src0 = wasm_i32x4_min(wasm_i32x4_add(wasm_i32x4_add(wasm_i32x4_splat(o), lane), d0), last);
        const v128_t src1 = wasm_i32x4_min(wasm_i32x4_add(wasm_i32x4_add(wasm_i32x4_splat(o + 4), lane), d1), last);
        v128_t lo = wasm_i32x4_min(src0, src1), hi = wasm_i32x4_max(src0, src1);
        lo = wasm_i32x4_min(lo, wasm_i32x4_shuffle(lo, lo, 2, 3, 0, 1));
        lo = wasm_i32x4_min(lo, wasm_i32x4_shuffle(lo, lo, 1, 0, 3, 2));
        hi = wasm_i32x4_max(hi, wasm_i32x4_shuffle(hi, hi, 2, 3, 0, 1));
        hi = wasm_i32x4_max(hi, wasm_i32x4_shuffle(hi, hi, 1, 0, 3, 2));
        const int low = wasm_i32x4_extract_lane(lo, 0), high = wasm_i32x4_extract_lane(hi, 0);
        int base = low < frame_plane - 16 ? low : frame_plane - 16;
        const bool narrow = high - base <= 15;
        if (!narrow) base = low < frame_plane - 32 ? low : frame_plane - 32;
        if (low < 0 || high - base > 31) {
            for (int i = 0; i < 8; ++i) viewpixel(nw, buffer, out, o + i);
            continue;
        }
        const v128_t at = wasm_i32x4_splat(base);
        const v128_t off = bytes(wasm_i32x4_sub(src0, at), wasm_i32x4_sub(src1, at));
        const v128_t light = bytes(wasm_i32x4_shr(d0, 2), wasm_i32x4_shr(d1, 2));
        const v128_t off_second = wasm_i8x16_sub(off, sixteen);
        for (int p = 0; p < 3; ++p) {
            const unsigned char* picture = buffer + p * frame_plane + base;
            v128_t v = wasm_i8x16_swizzle(wasm_v128_load(picture), off);
            if (!narrow) v = wasm_v128_or(v, wasm_i8x16_swizzle(wasm_v128_load(picture + 16), off_second));
            wasm_v128_store64_lane(out + p * frame_plane + o, wasm_u8x16_add_sat(v, light), 0);
        }
    }
    for (; o <= view_last; ++o) viewpixel(nw, buffer, out, o);
}
#endif

struct view_path {
    const char* name;
    bool (*runs)();
    void (*view)(const int*, const unsigned char*);
};

const view_path view_paths[] = {
    {"plain", path_always, plotwater_plain},
#if defined(QUILLON_X86_PATHS)
    {"avx2", path_has_avx2, plotwater_avx2},
#endif
#if defined(QUILLON_WASM_PATHS)
    {"simd128", path_always, plotwater_simd128},
#endif
};

constinit path_table<view_path> paths(view_paths);

}  // namespace

std::vector<const char*> plotwater_paths() { return paths.names(); }

bool plotwater_path_select(const char* name) { return paths.select(name); }

const char* plotwater_path_current() { return paths.current().name; }

void plotwater(const int* nw, const unsigned char* buffer) { paths.current().view(nw, buffer); }

// The rain and the boat's wake may land on rows 0 and 199, where the stamp would reach
// a row outside the field: those cells are skipped. Inside, neighbours follow the
// field's linear order like everywhere else.
void goccia(int* old, int x, int y) {
    static constexpr int stamp[3][3] = {{164, 172, 164}, {182, 192, 182}, {164, 172, 164}};
    const int centre = 320 * y + x;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int c = centre + 320 * dy + dx;
            if (c >= 0 && c < field_cells) old[c] = stamp[dy + 1][dx + 1];
        }
}

void putsprite32water(int x, int y, int xwid, int ywid, const unsigned char* spr, int* dest) {
    const int plane = xwid * ywid;
    for (int j = 0; j < ywid; ++j)
        for (int i = 0; i < xwid; ++i) {
            const int k = j * xwid + i;
            dest[320 * (y + j) + x + i] += (spr[k] + spr[plane + k] + spr[2 * plane + k]) / 3;
        }
}

void waterfx() {
    new_ = water[0];
    old = water[1];

    for (int f = 0; f < 255; ++f) {
        fade_in(foglie, vesabuffer);
        blitnoblur();
    }

    while (curr_effect <= 0) {
        raindrop(316, 2, 196, 2);
        waterframe(buffer1, true, nullptr, 0);
    }

    barca();

    while (curr_effect <= 1) {
        raindrop(318, 1, 198, 1);
        waterframe(buffer1, true, nullptr, 0);
    }

    for (const sprdata& spr : sprites) {
        for (int f = 0; f < 29; ++f) {
            raindrop(318, 1, 198, 1);
            waterframe(buffer, false, &spr, f);
        }
        for (int f = 0; f < 30; ++f) {
            raindrop(318, 1, 198, 1);
            waterframe(buffer, false, &spr, 29);
        }
        putsprite32water(spr.pos_x, spr.pos_y, spr.dim_x, sprite_rows, spr.data[29], old);
    }

    while (curr_effect <= 2) waterframe(buffer, false, nullptr, 0);

    for (int f = 0; f < 255; ++f) {
        fade_black(vesabuffer);
        blitnoblur();
    }

    for (sprdata& spr : sprites) {
        std::free(spr.data[0]);
        for (unsigned char*& level : spr.data) level = nullptr;
    }
    std::free(water[0]);
    water[0] = water[1] = nullptr;
    old = new_ = tmp = nullptr;
    std::free(buffer1);
    buffer1 = nullptr;
}
