// Dune: a tunnel coloured from three scrolling copies of the tunnel texture, under a
// 60x60 field of additive light particles riding a sine wave. Presented through blit,
// so in the averaging mode the particles trail.
#include "fx/dune.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "main/music.h"
#include "main/shared_tables.h"
#include "video/frames.h"
#include "video/path_table.h"

#if defined(QUILLON_X86_PATHS)
#include <immintrin.h>
#elif defined(QUILLON_WASM_PATHS)
#include <wasm_simd128.h>
#endif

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

namespace {

// The scrolls of the three layers, in full before any path cuts them to 16 bits: the
// half of a count past 65535 is not the half of its low 16 bits.
struct scrolls {
    unsigned c, cn1, cn2;
    explicit scrolls(int cnt)
        : c(static_cast<unsigned>(cnt)),
          cn1(256u * c - static_cast<unsigned>(cnt >> 1)),
          cn2(cn1 + c) {}
};

#if defined(QUILLON_X86_PATHS) || defined(QUILLON_WASM_PATHS)
// The colours of 16 pixels from their three layers, each made and stored at once; byte
// adds wrap as the plain loop's casts do.
#if defined(QUILLON_X86_PATHS)
#define QUILLON_DUNE_LANES __attribute__((target("avx2")))
#define QUILLON_DUNE_LANE __attribute__((target("avx2"), always_inline)) inline
using lanes16 = __m128i;
QUILLON_DUNE_LANE void colours16(unsigned char* red, int o, __m128i t1, __m128i t2, __m128i t3) {
    const __m128i sum = _mm_add_epi8(_mm_add_epi8(t1, t2), t3);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(red + o), _mm_add_epi8(sum, t1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(red + frame_plane + o), sum);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(red + 2 * frame_plane + o), _mm_add_epi8(sum, t3));
}
template <int q>
QUILLON_DUNE_LANE __m128i loadlane(__m128i v, const unsigned char* p) { return _mm_insert_epi8(v, *p, q); }
#else
#define QUILLON_DUNE_LANES
#define QUILLON_DUNE_LANE inline
using lanes16 = v128_t;
QUILLON_DUNE_LANE void colours16(unsigned char* red, int o, v128_t t1, v128_t t2, v128_t t3) {
    const v128_t sum = wasm_i8x16_add(wasm_i8x16_add(t1, t2), t3);
    wasm_v128_store(red + o, wasm_i8x16_add(sum, t1));
    wasm_v128_store(red + frame_plane + o, sum);
    wasm_v128_store(red + 2 * frame_plane + o, wasm_i8x16_add(sum, t3));
}
template <int q>
QUILLON_DUNE_LANE v128_t loadlane(v128_t v, const unsigned char* p) { return wasm_v128_load8_lane(p, v, q); }
#endif

// Each texel read straight into its byte lane (pinsrb from memory, or wasm's
// load8_lane), the three layers' loads interleaved. Offsets wrap at 65536, so only the
// low 16 bits of the map value and of each scroll count.
template <int q>
QUILLON_DUNE_LANE void layerlane(const int* map, const unsigned char* tex, const uint16_t (&off)[3], lanes16 (&t)[3]) {
    const uint16_t m = static_cast<uint16_t>(map[q]);
    for (int k = 0; k < 3; ++k) t[k] = loadlane<q>(t[k], tex + static_cast<uint16_t>(m + off[k]));
}

template <int... q>
QUILLON_DUNE_LANE void lanes_group(const int* map, const unsigned char* tex, const uint16_t (&off)[3],
                                   unsigned char* red, int o, std::integer_sequence<int, q...>) {
    lanes16 t[3] = {};
    (layerlane<q>(map + o, tex, off, t), ...);   // the three layers' loads interleave
    colours16(red, o, t[0], t[1], t[2]);
}

QUILLON_DUNE_LANES void dotunn_lanes(const int* map, const unsigned char* tex, int cnt) {
    const scrolls s(cnt);
    const uint16_t off[3] = {static_cast<uint16_t>(s.cn1), static_cast<uint16_t>(s.cn2), static_cast<uint16_t>(s.c)};
    unsigned char* const red = vesabuffer;   // read once: the stores may alias it
    static_assert(frame_plane % 16 == 0);
    for (int o = 0; o < frame_plane; o += 16)
        lanes_group(map, tex, off, red, o, std::make_integer_sequence<int, 16>{});
}
#endif

struct tunnel_path {
    const char* name;
    bool (*runs)();
    void (*colour)(const int*, const unsigned char*, int);
};

const tunnel_path tunnel_paths[] = {
    {"plain", path_always, _dotunn_plain},
#if defined(QUILLON_X86_PATHS)
    {"avx2", path_has_avx2, dotunn_lanes},
#elif defined(QUILLON_WASM_PATHS)
    {"simd128", path_always, dotunn_lanes},
#endif
};

constinit path_table<tunnel_path> tunnel_table(tunnel_paths);

}  // namespace

std::vector<const char*> _dotunn_paths() { return tunnel_table.names(); }

bool _dotunn_path_select(const char* name) { return tunnel_table.select(name); }

const char* _dotunn_path_current() { return tunnel_table.current().name; }

void _dotunn(const int* map, const unsigned char* tex, int cnt) { tunnel_table.current().colour(map, tex, cnt); }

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
