// Compositing on planar frames. Single passes over the pixels, no calls inside the loops.
#include "video/pixels.h"

#include "main/shared_tables.h"
#include "video/cpu_clones.h"
#include "video/frames.h"
#include "video/path_table.h"

#if defined(QUILLON_X86_PATHS)
#include <emmintrin.h>
#elif defined(QUILLON_WASM_PATHS)
#include <wasm_simd128.h>
#endif

// Pixel by pixel; a black one is not touched.
void putscreen32clip0_plain(const unsigned char* spr, unsigned char* dest) {
    for (int i = 0; i < frame_plane; ++i) {
        const unsigned char r = spr[i], g = spr[frame_plane + i], b = spr[2 * frame_plane + i];
        // The OR is zero only when all three components are, so a dark pixel such as (0, 0, 1)
        // still counts as opaque and its zero red and green overwrite dest.
        if ((r | g | b) != 0) {
            dest[i] = r;
            dest[frame_plane + i] = g;
            dest[2 * frame_plane + i] = b;
        }
    }
}

namespace {

// The vector loops step 16 bytes with no tail loop: 64000 / 16 is exactly 4000 steps. With a
// remainder, the last step would run past the end of each plane.
static_assert(frame_plane % 16 == 0);

// 16 pixels at a time, SSE2 (the x86-64 baseline) or wasm SIMD: every byte is stored,
// a black pixel's with the value it had.
#if defined(QUILLON_X86_PATHS)
void clip0_vec(const unsigned char* spr, unsigned char* dest) {
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < frame_plane; i += 16) {
        const __m128i* s = reinterpret_cast<const __m128i*>(spr + i);
        __m128i* d = reinterpret_cast<__m128i*>(dest + i);
        // Counted in vectors, not bytes: s and d are __m128i pointers, so adding 4000 moves them
        // 64000 bytes, to the next colour plane.
        constexpr int plane = frame_plane / 16;
        const __m128i r = _mm_loadu_si128(s), g = _mm_loadu_si128(s + plane), b = _mm_loadu_si128(s + 2 * plane);
        // A mask byte is 0xFF where red, green and blue are all zero, else 0. The one mask serves
        // all three planes, so a pixel is kept or replaced as a whole.
        const __m128i black = _mm_cmpeq_epi8(_mm_or_si128(_mm_or_si128(r, g), b), zero);
        for (int p = 0; p < 3; ++p) {
            const __m128i colour = p == 0 ? r : p == 1 ? g : b;
            const __m128i kept = _mm_and_si128(black, _mm_loadu_si128(d + p * plane));
            _mm_storeu_si128(d + p * plane, _mm_or_si128(kept, _mm_andnot_si128(black, colour)));
        }
    }
}
#elif defined(QUILLON_WASM_PATHS)
void clip0_vec(const unsigned char* spr, unsigned char* dest) {
    for (int i = 0; i < frame_plane; i += 16) {
        const v128_t r = wasm_v128_load(spr + i), g = wasm_v128_load(spr + frame_plane + i),
                     b = wasm_v128_load(spr + 2 * frame_plane + i);
        const v128_t black = wasm_i8x16_eq(wasm_v128_or(wasm_v128_or(r, g), b), wasm_i8x16_splat(0));
        for (int p = 0; p < 3; ++p) {
            const v128_t colour = p == 0 ? r : p == 1 ? g : b;
            unsigned char* d = dest + p * frame_plane + i;
            // Bitselect takes its first operand where the mask bits are set, so the order matters:
            // dest under black, the picture elsewhere.
            wasm_v128_store(d, wasm_v128_bitselect(wasm_v128_load(d), colour, black));
        }
    }
}
#endif

struct clip0_path {
    const char* name;
    bool (*runs)();
    void (*lay)(const unsigned char*, unsigned char*);
};

// Order matters: current() settles on the last entry that runs, so a vector entry, where compiled
// in, is the default. The plain entry runs everywhere, so current() has something to return.
const clip0_path clip0_paths[] = {
    {"plain", path_always, putscreen32clip0_plain},
#if defined(QUILLON_X86_PATHS)
    {"sse2", path_always, clip0_vec},
#elif defined(QUILLON_WASM_PATHS)
    {"simd128", path_always, clip0_vec},
#endif
};

constinit path_table<clip0_path> clip0_table(clip0_paths);

}  // namespace

std::vector<const char*> putscreen32clip0_paths() { return clip0_table.names(); }

bool putscreen32clip0_path_select(const char* name) { return clip0_table.select(name); }

const char* putscreen32clip0_path_current() { return clip0_table.current().name; }

void putscreen32clip0(const unsigned char* spr, unsigned char* dest) { clip0_table.current().lay(spr, dest); }

void putsprite32add(int x, int y, int xwid, int ywid, const unsigned char* spr, unsigned char* dest) {
    // The sprite's planes are packed at its own size, xwid * ywid bytes apart, while those of dest
    // are frame_plane apart; k and offset therefore advance separately.
    const int plane = xwid * ywid;
    int offset = static_cast<int>(mul320[y]) + x;
    int k = 0;
    for (int v = 0; v < ywid; ++v) {
        for (int u = 0; u < xwid; ++u, ++k, ++offset) {
            const int r = spr[k];
            const int g = spr[plane + k];
            const int b = spr[2 * plane + k];
            if (r + g + b == 0) continue;   // black is transparent
            // The sum is held in an int so that it can pass 255 before the limit: 200 + 100 gives
            // 300, stored as 255, where a byte would wrap to 44.
            int s = dest[offset] + r;
            dest[offset] = static_cast<unsigned char>(s > 255 ? 255 : s);
            s = dest[frame_plane + offset] + g;
            dest[frame_plane + offset] = static_cast<unsigned char>(s > 255 ? 255 : s);
            s = dest[2 * frame_plane + offset] + b;
            dest[2 * frame_plane + offset] = static_cast<unsigned char>(s > 255 ? 255 : s);
        }
        // The inner loop has already moved offset by xwid; the rest of the 320-pixel row leads to
        // column x of the next one. For a sprite 32 wide that is 288.
        offset += 320 - xwid;
    }
}

// The show passes 0..100; a negative amount darkens, stopping at black rather than
// wrapping round to bright.
QUILLON_CLONES void flash(int amount, unsigned char* frame) {
    for (int j = 0; j < frame_bytes; ++j) {
        // Worked out in an int so both limits can be tested: 200 + 100 ends as 255, and 30 - 50 as
        // 0.
        int v = frame[j] + amount;
        if (v > 255) v = 255;
        if (v < 0) v = 0;
        frame[j] = static_cast<unsigned char>(v);
    }
}
