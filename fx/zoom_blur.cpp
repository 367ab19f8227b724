// Zoom blur: a picture, magnified a little more every frame about the screen centre,
// is added again and again onto a frame that is never cleared, so streaks rush out
// from the centre.
#include "fx/zoom_blur.h"

#include <cstdlib>
#include <cstring>

#include "main/memory.h"
#include "main/music.h"
#include "res/loaders.h"
#include "video/frames.h"
#include "video/path_table.h"

#if defined(QUILLON_X86_PATHS)
#include <immintrin.h>
#elif defined(QUILLON_WASM_PATHS)
#include <wasm_simd128.h>
#endif

namespace {

// The source column of every screen column and the source row offset of every screen
// row; shared by the three planes.
struct blur_tables {
    unsigned xarr[320];
    unsigned yarr[200];
};

void make_tables(double fact, blur_tables& t) {
    const unsigned x0 = static_cast<unsigned>(160 * (fact - 1) * (1 / fact));
    const unsigned y0 = static_cast<unsigned>(100 * (fact - 1) * (1 / fact));
    // An additive walk instead of a division per entry.
    double a = 0;
    unsigned n = x0;
    for (int x = 0; x < 320; ++x) {
        a = a + 1;
        t.xarr[x] = n;
        if (a >= fact) {
            a = a - fact;
            n = n + 1;
        }
    }
    a = 0;
    n = y0;
    for (int y = 0; y < 200; ++y) {
        a = a + 1;
        t.yarr[y] = 320 * n;
        if (a >= fact) {
            a = a - fact;
            n = n + 1;
        }
    }
}

void rows_plain(const unsigned char* org, unsigned char* dest, const blur_tables& t) {
    for (int p = 0; p < frame_bytes; p += frame_plane) {
        const unsigned char* src = org + p;
        unsigned char* dst = dest + p;
        for (int y = 0; y < 200; ++y) {
            const unsigned char* srow = src + t.yarr[y];
            unsigned char* drow = dst + 320 * y;
            for (int x = 0; x < 320; ++x) {
                // -8 for sources 0..15 up to +7 for 240..255.
                int v = drow[x] + ((srow[t.xarr[x]] - 128) >> 4);
                if (v < 0) v = 0;
                if (v > 255) v = 255;
                drow[x] = static_cast<unsigned char>(v);
            }
        }
    }
}

// xarr steps by 0 or 1, so the 16 columns of a block of screen bytes read a window of
// at most 16 source bytes: one unaligned load from base and one byte shuffle.
struct blur_blocks {
    unsigned base[20];
    alignas(32) unsigned char shuf[20][16];
};

// False when a window would leave its row or the picture: the plain loop
// then reads exactly what it always has (a factor of at least 1 never gets here).
bool make_blocks(const blur_tables& t, blur_blocks& b) {
    if (t.yarr[199] > 320 * 199) return false;
    for (int k = 0; k < 20; ++k) {
        const unsigned b0 = t.xarr[16 * k];
        if (b0 > 304) return false;
        b.base[k] = b0;
        for (int i = 0; i < 16; ++i) {
            const unsigned x = t.xarr[16 * k + i];
            if (x < b0 || x - b0 > 15) return false;
            b.shuf[k][i] = static_cast<unsigned char>(x - b0);
        }
    }
    return true;
}

#if defined(QUILLON_X86_PATHS)
// v = d + (s >> 4) - 8, clamped: a saturating add of the part above 8 and a saturating
// subtract of the part below, only one of them nonzero, give the clamp exactly. Two
// windows a step, one in each 16-byte lane (the shuffle stays within its lane).
__attribute__((target("avx2"))) void rows_avx2(const unsigned char* org, unsigned char* dest,
                                               const blur_tables& t, const blur_blocks& b) {
    const __m256i low = _mm256_set1_epi8(0x0f), eight = _mm256_set1_epi8(8);
    for (int p = 0; p < frame_bytes; p += frame_plane)
        for (int y = 0; y < 200; ++y) {
            const unsigned char* srow = org + p + t.yarr[y];
            unsigned char* drow = dest + p + 320 * y;
            for (int k = 0; k < 20; k += 2) {
                const __m256i w = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(srow + b.base[k + 1]),
                                                      reinterpret_cast<const __m128i*>(srow + b.base[k]));
                const __m256i s = _mm256_shuffle_epi8(w, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.shuf[k])));
                const __m256i n = _mm256_and_si256(_mm256_srli_epi16(s, 4), low);
                __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(drow + 16 * k));
                d = _mm256_subs_epu8(_mm256_adds_epu8(d, _mm256_subs_epu8(n, eight)), _mm256_subs_epu8(eight, n));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(drow + 16 * k), d);
            }
        }
}

#endif

#if defined(QUILLON_WASM_PATHS)
void rows_simd128(const unsigned char* org, unsigned char* dest, const blur_tables& t, const blur_blocks& b) {
    const v128_t eight = wasm_i8x16_splat(8);
    for (int p = 0; p < frame_bytes; p += frame_plane)
        for (int y = 0; y < 200; ++y) {
            const unsigned char* srow = org + p + t.yarr[y];
            unsigned char* drow = dest + p + 320 * y;
            for (int k = 0; k < 20; ++k) {
                const v128_t s = wasm_i8x16_swizzle(wasm_v128_load(srow + b.base[k]), wasm_v128_load(b.shuf[k]));
                const v128_t n = wasm_u8x16_shr(s, 4);
                v128_t d = wasm_v128_load(drow + 16 * k);
                d = wasm_u8x16_sub_sat(wasm_u8x16_add_sat(d, wasm_u8x16_sub_sat(n, eight)), wasm_u8x16_sub_sat(eight, n));
                wasm_v128_store(drow + 16 * k, d);
            }
        }
}
#endif

struct blur_path {
    const char* name;
    bool (*runs)();
    void (*rows)(const unsigned char*, unsigned char*, const blur_tables&, const blur_blocks&);   // null: plain
};

const blur_path blur_paths[] = {
    {"plain", path_always, nullptr},
#if defined(QUILLON_X86_PATHS)
    {"avx2", path_has_avx2, rows_avx2},
#endif
#if defined(QUILLON_WASM_PATHS)
    {"simd128", path_always, rows_simd128},
#endif
};

constinit path_table<blur_path> paths(blur_paths);

}  // namespace

std::vector<const char*> domblur_paths() { return paths.names(); }

bool domblur_path_select(const char* name) { return paths.select(name); }

const char* domblur_path_current() { return paths.current().name; }

void domblur(const unsigned char* org, unsigned char* dest, double fact) {
    blur_tables t;
    make_tables(fact, t);
    const blur_path& p = paths.current();
    blur_blocks b;
    if (p.rows && make_blocks(t, b))
        p.rows(org, dest, t, b);
    else
        rows_plain(org, dest, t);
}

void zblur() {
    double fact = 1.0;
    unsigned char* picture = static_cast<unsigned char*>(calloc_or_quit(frame_bytes, 1, "the zoom blur picture"));
    loadraw(320, 600, picture, "black.raw");
    while (curr_effect <= 10) {
        domblur(picture, vesabuffer, fact);
        blitnoblur();
        fact = fact + 0.02;
    }
    std::free(picture);
}
