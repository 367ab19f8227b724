// The four planar frames and the presentation routines that turn the current one into
// the screen mode's pixels. The routine is chosen once, by mode; the loops are straight.
#include "video/frames.h"

#include <cstdint>
#include <cstring>

#include "platform/video_access.h"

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
    ++vesaindex;
    if (vesaindex > 3) vesaindex = 0;
    vesabuffer = vesabuf[vesaindex];
}

void blit32noblur() {
    const unsigned char* red = vesabuffer;
    const unsigned char* green = vesabuffer + frame_plane;
    const unsigned char* blue = vesabuffer + 2 * frame_plane;
    unsigned char* s = vesamem;
    for (int i = 0; i < frame_plane; i += 2) {
        store32(s + 4 * i, (uint32_t(red[i]) << 16) | (uint32_t(green[i]) << 8) | blue[i]);
        store32(s + 4 * i + 4, (uint32_t(red[i + 1]) << 16) | (uint32_t(green[i + 1]) << 8) | blue[i + 1]);
    }
}

void blit24noblur() {
    const unsigned char* red = vesabuffer;
    const unsigned char* green = vesabuffer + frame_plane;
    const unsigned char* blue = vesabuffer + 2 * frame_plane;
    unsigned char* s = vesamem;
    for (int i = 0; i < frame_plane; ++i) {
        s[3 * i] = blue[i];
        s[3 * i + 1] = green[i];
        s[3 * i + 2] = red[i];
    }
}

void nblit32() {
    video_access_begin();
    blit32();
    video_access_end();
}

void nblit32noblur() {
    video_access_begin();
    blit32noblur();
    video_access_end();
}

void nblit24noblur() {
    video_access_begin();
    blit24noblur();
    video_access_end();
}

// 640x480x32: every pixel doubled both ways, the 640x400 picture centred from row 40.
void nblit32sux() {
    video_access_begin();
    const unsigned char* red = vesabuffer;
    const unsigned char* green = vesabuffer + frame_plane;
    const unsigned char* blue = vesabuffer + 2 * frame_plane;
    constexpr int row = 640 * 4;
    for (int y = 0; y < 200; ++y) {
        unsigned char* top = vesamem + (40 + 2 * y) * row;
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
    video_access_end();
}
