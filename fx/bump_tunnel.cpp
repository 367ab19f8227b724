// The last effect: a flight through a bump-mapped tunnel lit by two spots, red and
// green only, presented through the four-frame average.
#include "fx/bump_tunnel.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "main/music.h"
#include "main/shared_tables.h"
#include "video/cpu_clones.h"
#include "video/frames.h"

void scaletunneltex() {
    std::memcpy(tex, textorg, 65536);
    for (int i = 0; i < 65536; ++i) tex[i] = static_cast<unsigned char>((171 * tex[i]) >> 9);
}

// Offsets wrap as 16-bit numbers (unsigned, so a long run cannot overflow): a carry out
// of the angle byte moves the sample one step in depth.
QUILLON_CLONES void dotunn(const int* map, const unsigned char* tex, int cnt, unsigned char* buffer) {
    const unsigned c = static_cast<unsigned>(cnt);
    const unsigned off1 = c;
    const unsigned off2 = 257u * c;
    const unsigned off3 = 256u * c - (c >> 1);
    for (int o = 0; o < frame_plane; ++o) {
        const unsigned m = static_cast<unsigned>(map[o]);
        buffer[o] = static_cast<unsigned char>(tex[(m + off1) & 65535] + tex[(m + off2) & 65535] +
                                               tex[(m + off3) & 65535]);
    }
}

// The walk is recursive only through s, which is always the value just stored at
// P + 1 (it never exceeds 239): every other term lies either below P, not yet
// smoothed, or at least 319 above it, already smoothed. So the terms of a run of up to
// 319 steps are summed first, in vectors, and only the chain through s stays serial.
// The two shifts fold into one, ((2s + t) >> 3 + u) >> 1 = (2s + t + 8u) >> 4 for
// non-negative integers, so bf[P + 319] joins the vector terms and each step of the
// chain is one add and one shift.
QUILLON_CLONES void smooth8(unsigned char* bf) {
    constexpr int first = 63679, last = 322, run = 256;
    int s = (bf[first] + bf[first + 1] + bf[first + 320] + bf[first - 321] + bf[first - 320] + bf[first - 319]) >> 3;
    s = (s + bf[first + 319]) >> 1;
    bf[first] = static_cast<unsigned char>(s);
    uint16_t terms[run];
    for (int hi = first - 1; hi >= last; hi -= run) {
        const int lo = hi - run + 1 > last ? hi - run + 1 : last;
        const unsigned char* c = bf + lo;
        for (int i = 0; i <= hi - lo; ++i)
            terms[i] = static_cast<uint16_t>(c[i] + c[i + 320] + c[i - 321] + c[i - 320] + c[i - 319] + 8 * c[i + 319]);
        for (int P = hi; P >= lo; --P) {
            s = (2 * s + terms[P - lo]) >> 4;
            bf[P] = static_cast<unsigned char>(s);
        }
    }
}

void lightpath(double rad, int* lx, int* ly) {
    *ly = static_cast<int>(100 + 60 * std::cos(rad));
    *lx = static_cast<int>(160 + 100 * std::sin(2 * rad));
}

// Reset to 0 rather than reduced by a turn: the path jumps slightly every 210 frames.
double nextrad(double rad) {
    rad += 0.03;
    if (rad > 6.283184) rad = 0.0;
    return rad;
}

namespace fx {

namespace {

inline void bumppixel(unsigned char* out, const unsigned char* lmap, const unsigned char* emap1, int lx, int ly,
                      int o, int row, int col, int left, int right, int up, int down) {
    const int gx = 4 * (left - right);
    const int gy = 4 * (up - down);
    const int l1 = lmap[256 * ((gy + ly + 128 - (row + 1)) & 255) + ((gx + lx + 128 - (col + 1)) & 255)];
    const int l2 = lmap[256 * ((gy + ly + 128 + (row + 1) - 200) & 255) + ((gx + lx + 128 + (col + 1) - 320) & 255)];
    const int e = emap1[128 * ((gy - (row + 1)) & 127) + ((gx - (col + 1)) & 127)];
    out[o] = static_cast<unsigned char>(e + l1);   // wraps: not saturated
    out[frame_plane + o] = static_cast<unsigned char>(e + l2);
}

}  // namespace

// The first row looks one row above the plane and the first pixel one byte before it;
// those reads see a flat 0. The other rows take their three table offsets in one
// pass (in vectors), look them up in a second and split the red and green bytes into
// their planes in a third (in vectors): a row of single bytes stored alternately into
// two planes costs the CPU twice the time of one stream of pairs.
QUILLON_CLONES void _bump(const unsigned char* lmap, const unsigned char* emap1, int lx, int ly,
                          const unsigned char* h) {
    unsigned char* const out = vesabuffer;
    for (int col = 0; col < 320; ++col)
        bumppixel(out, lmap, emap1, lx, ly, col, 0, col, col > 0 ? h[col - 1] : 0, h[col + 1], 0, h[col + 320]);
    uint16_t light1[320], light2[320], texel[320];
    uint16_t both[320];   // red in the low byte, green in the high one (sums wrap: not saturated)
    for (int row = 1; row < 199; ++row) {
        const unsigned char* c = h + 320 * row;
        const int v1 = ly + 128 - (row + 1), v2 = ly + 128 + (row + 1) - 200, v3 = -(row + 1);
        for (int col = 0; col < 320; ++col) {
            const int gx = 4 * (c[col - 1] - c[col + 1]);
            const int gy = 4 * (c[col - 320] - c[col + 320]);
            light1[col] = static_cast<uint16_t>(256 * ((gy + v1) & 255) + ((gx + lx + 128 - (col + 1)) & 255));
            light2[col] = static_cast<uint16_t>(256 * ((gy + v2) & 255) + ((gx + lx + 128 + (col + 1) - 320) & 255));
            texel[col] = static_cast<uint16_t>(128 * ((gy + v3) & 127) + ((gx - (col + 1)) & 127));
        }
        for (int col = 0; col < 320; ++col) {
            const int e = emap1[texel[col]];
            both[col] = static_cast<uint16_t>(((e + lmap[light1[col]]) & 255) | (e + lmap[light2[col]]) << 8);
        }
        unsigned char* red = out + 320 * row;
        unsigned char* green = red + frame_plane;
        for (int col = 0; col < 320; ++col) {
            red[col] = static_cast<unsigned char>(both[col]);
            green[col] = static_cast<unsigned char>(both[col] >> 8);
        }
    }
}

}  // namespace fx

void tunnelfx() {
    scaletunneltex();
    int cnt = 0;
    double rad = 0.0;
    while (curr_effect <= 11) {
        dotunn(map, tex, cnt, buffer);
        smooth8(buffer);
        int lx, ly;
        lightpath(rad, &lx, &ly);
        fx::_bump(lmap, emap1, lx, ly, buffer);
        blit();
        rad = nextrad(rad);
        cnt += 1;
    }
}
