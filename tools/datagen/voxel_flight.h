// The voxel landscape's flight as the effect flies it, frame by frame: the plasma height
// field, the camera's position and the slices' sample points. The colour map is baked
// along this flight, so that the light and the colours it holds fall on the hills the
// camera sees at the moment it sees them; tests hold it to the effect itself.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace voxel_flight {

constexpr double pi = 3.141592;  // the show's own value

struct tables {
    std::array<int, 512> stab1{}, stab2{};
    tables() {
        for (int k = 0; k < 512; ++k) {
            const double theta = 6.283184 * k * 0.00390625;
            stab1[k] = static_cast<int>(128 + 127 * (std::cos(2 * std::sin(theta)) + std::cos(theta)));
            stab2[k] = static_cast<int>(128 + 127 * (std::sin(theta) + std::cos(theta)));
        }
    }
};

// The height map with its guard row, as the effect keeps it; offset 0 holds the
// effect's fixed value for the texel the plasma never writes.
struct heights {
    std::array<unsigned char, 65793> h{};
    heights() { h[0] = 128; }
    // Frame n of the part (from 0) uses the phases 399 - n and -199 + n.
    void plasma(const tables& t, int frame) {
        const int i1 = 399 - frame, j1 = -199 + frame;
        for (int y = 0; y < 256; ++y) {
            const int p = t.stab2[(j1 + y) & 511], q = t.stab2[(i1 + y) & 511], r = t.stab1[y];
            const int w = t.stab2[(r + y) & 511];
            for (int x = 0; x < 256; ++x) {
                const int v = (t.stab2[(2 * y - x + q) & 511] + t.stab1[(r + x) & 511] + t.stab1[(2 * x - y + p) & 511] + w) >> 2;
                h[65536 - (256 * y + x)] = static_cast<unsigned char>(std::clamp(v, 10, 245));
            }
        }
        std::memcpy(h.data() + 65536, h.data() + 65280, 256);
        h[65792] = h[65536];
    }
    // Bilinear height at a 16.16 map position, as a double.
    double at(uint32_t x, uint32_t y) const {
        const unsigned k = 256 * ((y >> 16) & 255) + ((x >> 16) & 255);
        const int fx = static_cast<int>((x >> 8) & 255), fy = static_cast<int>((y >> 8) & 255);
        const int top = 256 * h[k] + (h[k + 1] - h[k]) * fx;
        const int bottom = 256 * h[k + 256] + (h[k + 257] - h[k + 256]) * fx;
        return (256 * top + (bottom - top) * fy) / 65536.0;
    }
};

// The light the colour map is baked with: a low sun behind the camera and to its
// left (the camera looks along +x, the screen's right is +y), as a direction toward it
// over ground whose heights grow downward.
constexpr double sun_x = -0.7, sun_y = -0.35, sun_z = 0.62;

// Map coordinates wrap at 32 bits, as in the effect.
inline int32_t wrapcoord(double v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(v))); }

// The camera's position at frame n (both coordinates alike: it drifts along the
// diagonal while it looks along +x).
inline int32_t camera(int frame) {
    const double step = 20480 * std::cos(256 * pi * 0.0009765625);
    int32_t x = 0;
    for (int n = 0; n < frame; ++n) x = wrapcoord(x + step);
    return x;
}

// One sample of a frame as the effect draws it: the map position, its slice's distance
// from the camera along the view (texels), and the screen rows its gradient spans.
struct sample {
    int column;
    uint32_t px, py;
    double depth;
    int rows;
    bool has_front;     // the span starts from the colour of the point in front of it in its column
    uint32_t qx, qy;    // that point
    double qdepth;
};

// Calls `visit` for every visible sample of the frame whose heights `m` holds, with
// the camera at (x0, x0), in the order the effect draws them.
template <typename Visit>
void frame_samples(const heights& m, int32_t x0, Visit&& visit) {
    const int hy = static_cast<int>(std::floor(m.at(static_cast<uint32_t>(x0), static_cast<uint32_t>(x0)))) - 32;
    struct column {
        int y = 199;
        bool any = false;
        uint32_t px = 0, py = 0;
        double depth = 0;
    };
    std::array<column, 320> cols{};
    const double a = -0.7853;
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(a + 1.5706), sb = std::sin(a + 1.5706);
    for (int d = 0; d <= 6553599; d = d + 262144 + (d >> 16)) {
        const int32_t xa = wrapcoord(x0 + d * ca), ya = wrapcoord(x0 + d * sa);
        const int32_t xb = wrapcoord(x0 + d * cb), yb = wrapcoord(x0 + d * sb);
        const int s = 1677721600 / (d + 1);
        const int32_t dx = static_cast<int32_t>(static_cast<uint32_t>(xb) - static_cast<uint32_t>(xa)) / 320;
        const int32_t dy = static_cast<int32_t>(static_cast<uint32_t>(yb) - static_cast<uint32_t>(ya)) / 320;
        const double depth = d / 65536.0 * std::cos(a);
        uint32_t px = static_cast<uint32_t>(xb), py = static_cast<uint32_t>(yb);
        for (int c = 319; c >= 0; --c, px -= static_cast<uint32_t>(dx), py -= static_cast<uint32_t>(dy)) {
            const int h = static_cast<int>(std::floor(m.at(px, py)));
            const int64_t row = ((static_cast<int64_t>(h - hy) * s) >> 11) + 128;
            column& col = cols[c];
            if (row < col.y && row > 0) {
                visit(sample{c, px, py, depth, col.y - static_cast<int>(row), col.any, col.px, col.py, col.depth});
                col.y = static_cast<int>(row);
            }
            col.any = true;
            col.px = px;
            col.py = py;
            col.depth = depth;
        }
    }
}

}  // namespace voxel_flight
