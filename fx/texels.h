// Texels of 16 pixels as one byte vector, for the effects that sample a 64K texture
// through a per-pixel offset map (SSE2 and wasm SIMD). The map points anywhere, so the
// texels are read one by one, two at a time into 16-bit lanes built in registers:
// bytes stored and read back as one vector would wait on the store.
#pragma once
#include "video/path_table.h"

#if defined(QUILLON_X86_PATHS) || defined(QUILLON_WASM_PATHS)
#include <cstdint>
#include <utility>
#if defined(QUILLON_X86_PATHS)
#include <emmintrin.h>
#else
#include <wasm_simd128.h>
#endif

namespace fx {

#if defined(QUILLON_X86_PATHS)
using bytes16 = __m128i;
// 16-bit lane q of v set to pair.
template <int q>
inline bytes16 setpair(bytes16 v, int pair) { return _mm_insert_epi16(v, pair, q); }
#else
using bytes16 = v128_t;
template <int q>
inline bytes16 setpair(bytes16 v, int pair) { return wasm_i16x8_replace_lane(v, q, static_cast<int16_t>(pair)); }
#endif

template <int... q>
inline bytes16 texels16(const int* map, const unsigned char* tex, unsigned k, std::integer_sequence<int, q...>) {
    bytes16 v{};
    const auto texel = [&](int i) { return tex[(static_cast<unsigned>(map[i]) + k) & 65535u]; };
    ((v = setpair<q>(v, texel(2 * q) | texel(2 * q + 1) << 8)), ...);
    return v;
}

// tex[(map[i] + k) mod 65536] for i = 0..15, in unsigned arithmetic so that any map
// value and scroll wrap without overflow.
inline bytes16 texels16(const int* map, const unsigned char* tex, unsigned k) {
    return texels16(map, tex, k, std::make_integer_sequence<int, 8>{});
}

}  // namespace fx
#endif
