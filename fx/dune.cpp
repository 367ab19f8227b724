// Dune: a tunnel coloured from three scrolling copies of the tunnel texture, under a
// 60x60 field of additive light particles riding a sine wave. Presented through blit,
// so in the averaging mode the particles trail.
#include "fx/dune.h"

#include <cmath>
#include <cstring>

#include "fx/texels.h"
#include "main/music.h"
#include "main/shared_tables.h"
#include "video/frames.h"

double plasmat[256];
double plasmat1[256];

void plastables() {
    for (int k = 0; k < 256; ++k) {
        plasmat[k] = std::sin(3.141592 * k * 0.0078125);
        plasmat1[k] = std::cos(3.141592 * k * 0.0078125);
    }
}

namespace fx {

void _dotunn_plain(const int* map, const unsigned char* tex, int cnt) {
    // Texture offsets wrap at 65536, so unsigned arithmetic gives the same bits
    // without overflow however long the effect runs.
    const unsigned c = static_cast<unsigned>(cnt);
    const unsigned cn1 = 256u * c - static_cast<unsigned>(cnt >> 1);
    const unsigned cn2 = cn1 + c;
    unsigned char* red = vesabuffer;
    unsigned char* green = vesabuffer + frame_plane;
    unsigned char* blue = vesabuffer + 2 * frame_plane;
    for (int o = 0; o < frame_plane; ++o) {
        const unsigned m = static_cast<unsigned>(map[o]);
        const int t1 = tex[(m + cn1) & 65535u];
        const int t2 = tex[(m + cn2) & 65535u];
        const int t3 = tex[(m + c) & 65535u];
        red[o] = static_cast<unsigned char>(2 * t1 + t2 + t3);
        green[o] = static_cast<unsigned char>(t1 + t2 + t3);
        blue[o] = static_cast<unsigned char>(t1 + t2 + 2 * t3);
    }
}

void _dotunn(const int* map, const unsigned char* tex, int cnt) {
#if defined(__SSE2__) || defined(__wasm_simd128__)
    // The colours of 16 pixels are made and stored at once; byte adds wrap as the
    // plain loop's casts do.
    const unsigned c = static_cast<unsigned>(cnt);
    const unsigned cn1 = 256u * c - static_cast<unsigned>(cnt >> 1);
    const unsigned cn2 = cn1 + c;
    unsigned char* red = vesabuffer;
    unsigned char* green = vesabuffer + frame_plane;
    unsigned char* blue = vesabuffer + 2 * frame_plane;
    static_assert(frame_plane % 16 == 0);
    for (int o = 0; o < frame_plane; o += 16) {
        const bytes16 t1 = texels16(map + o, tex, cn1), t2 = texels16(map + o, tex, cn2),
                      t3 = texels16(map + o, tex, c);
#if defined(__SSE2__)
        const __m128i sum = _mm_add_epi8(_mm_add_epi8(t1, t2), t3);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(red + o), _mm_add_epi8(sum, t1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(green + o), sum);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(blue + o), _mm_add_epi8(sum, t3));
#else
        const v128_t sum = wasm_i8x16_add(wasm_i8x16_add(t1, t2), t3);
        wasm_v128_store(red + o, wasm_i8x16_add(sum, t1));
        wasm_v128_store(green + o, sum);
        wasm_v128_store(blue + o, wasm_i8x16_add(sum, t3));
#endif
    }
#else
    _dotunn_plain(map, tex, cnt);
#endif
}

}  // namespace fx

void doparts(int cnt, int cnt1, int zoom, const unsigned char* lens) {
    // The particle's three channel weights: s, s / 2 and s / 4.
    unsigned char lr[64], lg[64], lb[64];
    for (int k = 0; k < 64; ++k) {
        lr[k] = lens[k];
        lg[k] = static_cast<unsigned char>(lens[k] >> 1);
        lb[k] = static_cast<unsigned char>(lens[k] >> 2);
    }
    const int s4 = cnt1 >> 2;   // arithmetic: -1 for cnt1 = -1
    unsigned char* red = vesabuffer;
    unsigned char* green = vesabuffer + frame_plane;
    unsigned char* blue = vesabuffer + 2 * frame_plane;
    for (int j = 0; j < 60; ++j) {
        const double wave = plasmat[(4u * (static_cast<unsigned>(cnt) + j)) & 255u];
        for (int i = 0; i < 60; ++i) {
            const int h = static_cast<int>(wave * plasmat1[8 * ((cnt1 + i) & 31)] * s4);
            const int z = zoom - 100 + 4 * i;
            if (z == 0) continue;
            const int sx = (cnt1 * (8 * j - 160)) / z + 160;
            const int sy = 100 - (h * cnt1) / z;
            // The limits leave a spare column band on the right: 303 is the last drawn.
            if (sx < 0 || sx > 303 || sy < 0 || sy > 183) continue;
            for (int r = 0; r < 8; ++r) {
                const unsigned o = mul320[sy + r] + static_cast<unsigned>(sx);
                fx::addrow(red + o, lr + 8 * r);
                fx::addrow(green + o, lg + 8 * r);
                fx::addrow(blue + o, lb + 8 * r);
            }
        }
    }
}

void dune() {
    std::memcpy(tex, textorg, 65536);
    // Quartered so that four samples sum to at most 252.
    for (int k = 0; k < 65536; ++k) tex[k] = static_cast<unsigned char>(tex[k] >> 2);
    plastables();
    int cnt = 0;
    int cnt1 = 0;
    int off = 1;
    while (curr_effect <= 6) {
        fx::_dotunn(map, tex, cnt);
        doparts(cnt, cnt1, 200, lens);
        ++cnt;
        cnt1 += off;
        if (cnt1 < 0 || cnt1 > 256) off = -off;
        blit();
    }
}
