// The AVX2 conversions. Each function carries its own target, so the program still
// runs on any x86-64; frames.cpp calls them only when the CPU reports the instructions.
#include "video/present_paths.h"

#if defined(QUILLON_X86_PATHS)
#include <immintrin.h>

#include "video/frames.h"

namespace {

// Byte shuffles that place planar bytes at their 24-bit screen positions. Output
// chunk c (16 bytes) holds screen bytes 16c..16c+15 of a run of 16 * runs pixels;
// byte o is component o % 3 (blue, green, red) of pixel o / 3, which sits at index
// (o / 3) % 16 of the 16-byte block of its plane that the chunk is given.
struct shuffles {
    alignas(32) signed char m[6][3][16];   // [chunk][plane: red, green, blue][byte]
};
constexpr shuffles make_shuffles() {
    shuffles s{};
    for (int c = 0; c < 6; ++c)
        for (int t = 0; t < 16; ++t) {
            int o = 16 * c + t, plane = 2 - o % 3;
            for (int p = 0; p < 3; ++p) s.m[c][p][t] = static_cast<signed char>(p == plane ? (o / 3) % 16 : -128);
        }
    return s;
}
constexpr shuffles shuf = make_shuffles();

}  // namespace

namespace {

// 32 pixels of one plane as the three 32-byte inputs of the three output vectors:
// shuffles stay within 16-byte lanes, so lane k of output j (chunk 2j + k) must hold
// the half of the run that chunk draws from: chunks 0-2 the first 16 pixels, 3-5 the rest.
struct lanes3 {
    __m256i v[3];
};
__attribute__((target("avx2"))) inline lanes3 plane_lanes(const unsigned char* p) {
    __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    return {{_mm256_broadcastsi128_si256(lo), _mm256_set_m128i(hi, lo), _mm256_broadcastsi128_si256(hi)}};
}

}  // namespace

__attribute__((target("avx2"))) void to24_avx2(const unsigned char* frame, unsigned char* screen) {
    __m256i m[3][3];
    for (int j = 0; j < 3; ++j)
        for (int p = 0; p < 3; ++p)
            m[j][p] = _mm256_set_m128i(_mm_load_si128(reinterpret_cast<const __m128i*>(shuf.m[2 * j + 1][p])),
                                       _mm_load_si128(reinterpret_cast<const __m128i*>(shuf.m[2 * j][p])));
    for (int i = 0; i < frame_plane; i += 32) {
        lanes3 r = plane_lanes(frame + i), g = plane_lanes(frame + frame_plane + i),
               b = plane_lanes(frame + 2 * frame_plane + i);
        for (int j = 0; j < 3; ++j) {
            __m256i v = _mm256_or_si256(
                _mm256_or_si256(_mm256_shuffle_epi8(r.v[j], m[j][0]), _mm256_shuffle_epi8(g.v[j], m[j][1])),
                _mm256_shuffle_epi8(b.v[j], m[j][2]));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(screen + 3 * i + 32 * j), v);
        }
    }
}

// Eight pixels become eight 0x00RRGGBB words; each word is then repeated in place,
// giving 64 bytes that are stored on both screen rows of the pair.
__attribute__((target("avx2"))) void doubled_avx2(const unsigned char* frame, unsigned char* screen) {
    constexpr int row = 640 * 4;
    const __m256i first = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i second = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
    for (int y = 0; y < 200; ++y) {
        const unsigned char* line = frame + 320 * y;
        unsigned char* top = screen + 2 * y * row;
        for (int x = 0; x < 320; x += 8) {
            __m256i r = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + x)));
            __m256i g = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + frame_plane + x)));
            __m256i b =
                _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + 2 * frame_plane + x)));
            __m256i w = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_slli_epi32(g, 8)), b);
            __m256i lo = _mm256_permutevar8x32_epi32(w, first), hi = _mm256_permutevar8x32_epi32(w, second);
            unsigned char* at = top + 8 * x;
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), lo);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + 32), hi);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + row), lo);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + row + 32), hi);
        }
    }
}

#endif
