// Voxel landscape: a camera flies low over a plasma height field coloured from a
// 256x256 picture. 25 slices are drawn near to far; each column keeps its highest row
// and fills every newly visible stretch with a gradient from the terrain in front.
#include "fx/voxel.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "main/music.h"
#include "main/shared_tables.h"
#include "video/cpu_clones.h"
#include "video/frames.h"

voxbuf sux[320];
unsigned char colourplanes[3][65793];

namespace {

// The neighbours k + 1 and k + 256 are plain offsets: column 255 reads column 0 of the
// next row and row 255 reads the guard row that follows each plane.
inline int sample(const unsigned char* p, unsigned k, int fx, int fy) {
    const int top = 256 * p[k] + (p[k + 1] - p[k]) * fx;
    const int bottom = 256 * p[k + 256] + (p[k + 257] - p[k + 256]) * fx;
    return 256 * top + (bottom - top) * fy;
}

inline unsigned texel(uint32_t x, uint32_t y) { return 256 * ((y >> 16) & 255) + ((x >> 16) & 255); }
inline int frac(uint32_t v) { return static_cast<int>((v >> 8) & 255); }

inline int sampleat(const unsigned char* p, uint32_t x, uint32_t y) {
    return sample(p, texel(x, y), frac(x), frac(y));
}

// Map coordinates only matter modulo 2^24, so a coordinate past the int range wraps
// at 32 bits instead of overflowing.
inline int wrapcoord(double v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(v)));
}

}  // namespace

int bilinear(const unsigned char* plane, int x, int y) {
    return sampleat(plane, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
}

namespace fx {

void _tables() {
    for (int k = 0; k < 512; ++k) {
        const double theta = 6.283184 * k * 0.00390625;
        stab1[k] = static_cast<int>(128 + 127 * (std::cos(2 * std::sin(theta)) + std::cos(theta)));
        stab2[k] = static_cast<int>(128 + 127 * (std::sin(theta) + std::cos(theta)));
    }
}

}  // namespace fx

void voxelguardrows() {
    // Each plane gets its own guard row, a copy of row 255 (plus its first byte again,
    // as in the height map), so that row 255 is its own lower neighbour. Copied out:
    // in place, the guard rows of the red and green planes would overwrite row 0 of
    // the plane that follows.
    for (int p = 0; p < 3; ++p) {
        unsigned char* plane = colourplanes[p];
        std::memcpy(plane, cmap + 65536 * p, 65536);
        std::memcpy(plane + 65536, plane + 65280, 256);
        plane[65792] = plane[65536];
    }
}

// Along a stored row (point-reversed, so x runs from 255 down to 0) each of the three
// table terms walks its table with a fixed stride: +1, -1 and -2 entries. Copies laid
// out in that order, unrolled past the wrap, turn every term into a forward run that
// the row reads with plain vector loads.
QUILLON_CLONES void dotexture(int i1, int j1) {
    int up2[768];           // stab2[k & 511]
    int down1[768];         // stab1[-k & 511]
    int down1by2[2][512];   // stab1[2 * (-k & 255) + parity]
    for (unsigned k = 0; k < 768; ++k) {
        up2[k] = stab2[k & 511];
        down1[k] = stab1[(0u - k) & 511];
    }
    for (unsigned k = 0; k < 512; ++k)
        for (unsigned parity = 0; parity < 2; ++parity) down1by2[parity][k] = stab1[2 * ((0u - k) & 255) + parity];
    for (int y = 0; y < 256; ++y) {
        const int p = stab2[(j1 + y) & 511];
        const int q = stab2[(i1 + y) & 511];
        const int r = stab1[y];
        const int w = stab2[(r + y) & 511];
        // Stored index j holds x = 255 - j: the terms' indices are 2y - 255 + q + j,
        // r + 255 - j and 510 - y + p - 2j, modulo 512.
        const unsigned u = static_cast<unsigned>(y);
        const int* t1 = up2 + ((2 * u - 255u + static_cast<unsigned>(q)) & 511);
        const int* t2 = down1 + ((0u - static_cast<unsigned>(r) - 255u) & 511);
        const unsigned c0 = (510u - u + static_cast<unsigned>(p)) & 511;
        const int* t3 = down1by2[c0 & 1] + ((0u - (c0 >> 1)) & 255);
        // Stored point-reversed: offsets 65536 down to 1; offset 0 is never written.
        unsigned char* row = hmap + 65281 - 256 * y;
        for (int j = 0; j < 256; ++j) {
            int h = (t1[j] + t2[j] + t3[j] + w) >> 2;
            if (h > 245) h = 245;
            if (h < 10) h = 10;
            row[j] = static_cast<unsigned char>(h);
        }
    }
    std::memcpy(hmap + 65536, hmap + 65280, 256);
    hmap[65792] = hmap[65536];
}

void dovoxel1(int x0, int y0, int x1, int y1, int hy, int s) {
    // Differences taken at 32 bits so that ends on either side of a coordinate wrap
    // still give the short step between them.
    const int32_t dx = static_cast<int32_t>(static_cast<uint32_t>(x1) - static_cast<uint32_t>(x0)) / 320;
    const int32_t dy = static_cast<int32_t>(static_cast<uint32_t>(y1) - static_cast<uint32_t>(y0)) / 320;
    uint32_t px = static_cast<uint32_t>(x1);
    uint32_t py = static_cast<uint32_t>(y1);
    unsigned char* red = vesabuffer;
    for (int c = 319; c >= 0; --c, px -= static_cast<uint32_t>(dx), py -= static_cast<uint32_t>(dy)) {
        voxbuf& col = sux[c];
        const int h = sampleat(hmap, px, py) >> 16;
        // 64-bit: at distance 0 the product exceeds 32 bits; the row it gives lies far
        // below the screen, so that slice stays hidden.
        const int64_t d = ((static_cast<int64_t>(h - hy) * s) >> 11) + 128;
        const unsigned k = texel(px, py);
        if (d < col.y && d > 0) {
            const rgbvar now = {sampleat(colourplanes[0], px, py), sampleat(colourplanes[1], px, py),
                                sampleat(colourplanes[2], px, py)};
            if (col.r == -1) {
                col.r = now.r;
                col.g = now.g;
                col.b = now.b;
            } else if (col.r < 0) {
                const unsigned hk = static_cast<unsigned>(-col.r);
                const int hfx = col.g, hfy = col.b;
                col.r = sample(colourplanes[0], hk, hfx, hfy);
                col.g = sample(colourplanes[1], hk, hfx, hfy);
                col.b = sample(colourplanes[2], hk, hfx, hfy);
            }
            const int rows = col.y - static_cast<int>(d);
            const int dr = (now.r - col.r) / rows;
            const int dg = (now.g - col.g) / rows;
            const int db = (now.b - col.b) / rows;
            // Two rows a step: the spans are short (8 rows on average) and end where
            // no branch predictor can guess, so fewer steps mean fewer wrong guesses.
            int r = col.r, g = col.g, b = col.b;
            unsigned char* o = red + mul320[col.y] + c;
            int left = rows;
            for (; left >= 2; left -= 2, o -= 640) {
                o[0] = static_cast<unsigned char>(r >> 16);
                o[frame_plane] = static_cast<unsigned char>(g >> 16);
                o[2 * frame_plane] = static_cast<unsigned char>(b >> 16);
                r += dr;
                g += dg;
                b += db;
                o[-320] = static_cast<unsigned char>(r >> 16);
                o[frame_plane - 320] = static_cast<unsigned char>(g >> 16);
                o[2 * frame_plane - 320] = static_cast<unsigned char>(b >> 16);
                r += dr;
                g += dg;
                b += db;
            }
            if (left) {
                o[0] = static_cast<unsigned char>(r >> 16);
                o[frame_plane] = static_cast<unsigned char>(g >> 16);
                o[2 * frame_plane] = static_cast<unsigned char>(b >> 16);
                r += dr;
                g += dg;
                b += db;
            }
            col.r = r;
            col.g = g;
            col.b = b;
            col.y = static_cast<int>(d);
        } else {
            col.r = -static_cast<int>(k);
            col.g = frac(px);
            col.b = frac(py);
        }
    }
}

void dovoxel(int x0, int y0, double angle) {
    const int hy = (bilinear(hmap, x0, y0) >> 16) - 32;
    for (voxbuf& col : sux) col = {199, -1, 0, 0};
    const double a = angle - 0.7853;
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(a + 1.5706), sb = std::sin(a + 1.5706);
    for (int d = 0; d <= 6553599; d = d + 262144 + (d >> 16)) {
        const int xa = wrapcoord(x0 + d * ca);
        const int ya = wrapcoord(y0 + d * sa);
        const int xb = wrapcoord(x0 + d * cb);
        const int yb = wrapcoord(y0 + d * sb);
        dovoxel1(xa, ya, xb, yb, hy, 1677721600 / (d + 1));
    }
    blitnoblur();
}

void voxelfx() {
    fx::_tables();
    voxelguardrows();
    // The plasma never writes offset 0 (texel 0,0); mid-range ground keeps that one
    // texel, where the camera starts, from standing out as a spike or a pit.
    hmap[0] = hmap_origin_height;
    int x0 = 0, y0 = 0;
    int i1 = 400, j1 = -200;
    while (curr_effect <= 8) {
        std::memset(vesabuffer, 0, frame_bytes);
        --i1;
        ++j1;
        dotexture(i1, j1);
        dovoxel(x0, y0, 0.0);
        x0 = wrapcoord(x0 + 20480 * cost[256]);
        y0 = wrapcoord(y0 + 20480 * sint[256]);
    }
}
