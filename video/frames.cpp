// The four planar frames and the presentation routines that turn the current one into
// the screen mode's pixels. The routine is chosen once, by mode; the loops are straight.
#include "video/frames.h"
#include "video/path_table.h"

#include <cstdint>
#include <cstring>
#include <vector>
#if defined(QUILLON_X86_PATHS)
#include <emmintrin.h>
#endif

#include "platform/display/video_access.h"
#include "video/present_paths.h"

void (*blit)() = nullptr;
void (*blitnoblur)() = nullptr;
unsigned char* vesabuf[4] = {nullptr, nullptr, nullptr, nullptr};
unsigned char* vesabuffer = nullptr;
int vesaindex = 0;
unsigned char* vesamem = nullptr;

namespace {

inline void store32(unsigned char* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline uint32_t load32(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The frame effects draw into next: the oldest of the four.
void next_frame() {
    ++vesaindex;
    if (vesaindex > 3) vesaindex = 0;
    vesabuffer = vesabuf[vesaindex];
}

}  // namespace

// Mean of the four frames of the block. Byte 3 of each screen pixel is left as it is;
// the word is read back and merged so that the loop still stores whole words.
void blit32() {
    const unsigned char* f = vesabuf[0];
    unsigned char* s = vesamem;
    for (int i = 0; i < frame_plane; ++i) {
        uint32_t r = (f[i] + f[i + frame_bytes] + f[i + 2 * frame_bytes] + f[i + 3 * frame_bytes]) >> 2;
        const unsigned char* g4 = f + frame_plane + i;
        uint32_t g = (g4[0] + g4[frame_bytes] + g4[2 * frame_bytes] + g4[3 * frame_bytes]) >> 2;
        const unsigned char* b4 = f + 2 * frame_plane + i;
        uint32_t b = (b4[0] + b4[frame_bytes] + b4[2 * frame_bytes] + b4[3 * frame_bytes]) >> 2;
        unsigned char* p = s + 4 * i;
        store32(p, (load32(p) & 0xFF000000u) | (r << 16) | (g << 8) | b);
    }
    next_frame();
}

// The 24-bit and doubled conversions: one plain loop for any machine, and the faster
// kernels of the CPU's instruction set; which one runs is chosen at the first call.
void to24_plain(const unsigned char* frame, unsigned char* screen) {
    const unsigned char* red = frame;
    const unsigned char* green = frame + frame_plane;
    const unsigned char* blue = frame + 2 * frame_plane;
    for (int i = 0; i < frame_plane; ++i) {
        screen[3 * i] = blue[i];
        screen[3 * i + 1] = green[i];
        screen[3 * i + 2] = red[i];
    }
}

void doubled_plain(const unsigned char* frame, unsigned char* screen) {
    const unsigned char* red = frame;
    const unsigned char* green = frame + frame_plane;
    const unsigned char* blue = frame + 2 * frame_plane;
    constexpr int row = 640 * 4;
    for (int y = 0; y < 200; ++y) {
        unsigned char* top = screen + 2 * y * row;
        unsigned char* bottom = top + row;
        const int line = 320 * y;
        for (int x = 0; x < 320; ++x) {
            uint32_t v = red[line + x] * 65536u + green[line + x] * 256u + blue[line + x];
            store32(top + 8 * x, v);
            store32(top + 8 * x + 4, v);
            store32(bottom + 8 * x, v);
            store32(bottom + 8 * x + 4, v);
        }
    }
}

namespace {

struct present_path {
    const char* name;
    bool (*runs)();
    void (*to24)(const unsigned char*, unsigned char*);
    void (*doubled)(const unsigned char*, unsigned char*);
};

const present_path present_table[] = {
    {"plain", path_always, to24_plain, doubled_plain},
#if defined(QUILLON_X86_PATHS)
    {"avx2", path_has_avx2, to24_avx2, doubled_avx2},
#endif
};

constinit path_table<present_path> paths(present_table);

}  // namespace

std::vector<const char*> present_paths() { return paths.names(); }

bool present_path_select(const char* name) { return paths.select(name); }

const char* present_path_current() { return paths.current().name; }

void blit24noblur() { paths.current().to24(vesabuffer, vesamem); }

// 640x480x32: every pixel doubled both ways, the 640x400 picture centred from row 40.
// A picture nobody sees (on the way to a start or a seek) is not converted: only the
// current frame moves on, as the averaging routine moves it.
void nblit32sux() {
    if (video_access_begin()) paths.current().doubled(vesabuffer, vesamem + 40 * 640 * 4);
    video_access_end(40, 400);
}

void blit32noblur_plain(const unsigned char* frame, unsigned char* screen) {
    const unsigned char* red = frame;
    const unsigned char* green = frame + frame_plane;
    const unsigned char* blue = frame + 2 * frame_plane;
    for (int i = 0; i < frame_plane; i += 2) {
        store32(screen + 4 * i, (uint32_t(red[i]) << 16) | (uint32_t(green[i]) << 8) | blue[i]);
        store32(screen + 4 * i + 4, (uint32_t(red[i + 1]) << 16) | (uint32_t(green[i + 1]) << 8) | blue[i + 1]);
    }
}

namespace {

#if defined(QUILLON_X86_PATHS)
// The 32-bit words built with SSE2's byte interleaves (the x86-64 baseline), 16 pixels
// of the three planes as four vectors of 0x00RRGGBB words.
void words_sse2(const unsigned char* frame, unsigned char* screen) {
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < frame_plane; i += 16) {
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + i));
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + frame_plane + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + 2 * frame_plane + i));
        const __m128i bg_lo = _mm_unpacklo_epi8(b, g), bg_hi = _mm_unpackhi_epi8(b, g);
        const __m128i r0_lo = _mm_unpacklo_epi8(r, zero), r0_hi = _mm_unpackhi_epi8(r, zero);
        const __m128i w[4] = {_mm_unpacklo_epi16(bg_lo, r0_lo), _mm_unpackhi_epi16(bg_lo, r0_lo),
                              _mm_unpacklo_epi16(bg_hi, r0_hi), _mm_unpackhi_epi16(bg_hi, r0_hi)};
        for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(screen + 4 * i + 16 * k), w[k]);
    }
}
#endif

struct words_path {
    const char* name;
    bool (*runs)();
    void (*words)(const unsigned char*, unsigned char*);
};

const words_path words_table[] = {
    {"plain", path_always, blit32noblur_plain},
#if defined(QUILLON_X86_PATHS)
    {"sse2", path_always, words_sse2},
#endif
};

constinit path_table<words_path> words_paths(words_table);

}  // namespace

std::vector<const char*> blit32noblur_paths() { return words_paths.names(); }

bool blit32noblur_path_select(const char* name) { return words_paths.select(name); }

const char* blit32noblur_path_current() { return words_paths.current().name; }

void blit32noblur() { words_paths.current().words(vesabuffer, vesamem); }

void nblit32() {
    if (video_access_begin()) blit32();
    else next_frame();
    video_access_end(0, 200);
}

void nblit32noblur() {
    if (video_access_begin()) blit32noblur();
    video_access_end(0, 200);
}

void nblit24noblur() {
    if (video_access_begin()) blit24noblur();
    video_access_end(0, 200);
}
