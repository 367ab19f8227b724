// The plasma tunnel with the particle field (the show's fourth effect) and the steps of
// one frame, callable on prepared buffers.
#pragma once
#include <vector>

#include "video/path_table.h"

#if defined(QUILLON_X86_PATHS)
#include <emmintrin.h>
#elif defined(QUILLON_WASM_PATHS)
#include <wasm_simd128.h>
#endif

// The show's fourth effect; returns when the music has passed its cue.
void dune();

extern double plasmat[256];    // sin(3.141592 * k / 128)
extern double plasmat1[256];   // cos(3.141592 * k / 128)

void plastables();
// Adds the 60x60 particle grid into vesabuffer; cnt1 scales the field, zoom sets depth.
void doparts(int cnt, int cnt1, int zoom, const unsigned char* lens);

namespace fx {
// Colours all three planes of vesabuffer from three scrolling samples of tex.
void _dotunn(const int* map, const unsigned char* tex, int cnt);
// The same one pixel at a time: the reference the fast paths are held to.
void _dotunn_plain(const int* map, const unsigned char* tex, int cnt);
// _dotunn's instruction-set paths, baseline ("plain") first; the last is the default.
// A test or benchmark selects one by name (false if this CPU cannot run it).
std::vector<const char*> _dotunn_paths();
bool _dotunn_path_select(const char* name);
const char* _dotunn_path_current();

// One 8-pixel row of a particle added into one plane, each byte limited to 255.
inline void addrow_plain(unsigned char* dst, const unsigned char* src) {
    for (int q = 0; q < 8; ++q) {
        const unsigned v = dst[q] + src[q];
        dst[q] = static_cast<unsigned char>(v > 255 ? 255 : v);
    }
}

// The same row as one saturating 8-byte add where SSE2 (the x86-64 baseline) or wasm
// SIMD is there: the field adds 3600 blocks a frame, too small a step for a path table.
inline void addrow(unsigned char* dst, const unsigned char* src) {
#if defined(QUILLON_X86_PATHS)
    const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst));
    const __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_adds_epu8(d, s));
#elif defined(QUILLON_WASM_PATHS)
    wasm_v128_store64_lane(dst, wasm_u8x16_add_sat(wasm_v128_load64_zero(dst), wasm_v128_load64_zero(src)), 0);
#else
    addrow_plain(dst, src);
#endif
}
}
