// Textures and maps of the 2D effects. Every effect wraps its texture coordinates, so
// each of these tiles seamlessly: they are built only from noise and cell patterns that
// repeat over the texture's own size.
#include <algorithm>
#include <cmath>

#include "datagen.h"
#include "raster.h"

namespace {
constexpr double pi = 3.14159265358979323846;
}

// Tunnel wall, 256x256: raised hexagonal-ish plates with grooves, rivets and pitting.
// The bump tunnel turns it into relief, the dune tunnel into colour, the ray-cast
// tunnel subtracts it from the grid.
std::vector<unsigned char> make_tunnel_texture() {
    constexpr int N = 256;
    std::vector<unsigned char> out(N * N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const double u = x / double(N), v = y / double(N);
            double d1, d2;
            int id;
            tile_cells(u, v, 7, 301, d1, d2, id);
            const double groove = std::clamp((d2 - d1) * 7.0, 0.0, 1.0);   // 0 in the seams
            const double dome = std::sqrt(groove);
            const double plate = 0.55 + 0.35 * ((id % 97) / 96.0);
            double c1, c2;
            int id2;
            tile_cells(u, v, 28, 302, c1, c2, id2);
            const double pit = c1 < 0.09 ? 0.6 + 0.4 * (c1 / 0.09) : 1.0;  // small craters
            const double grain = tile_fbm(x / 16.0, y / 16.0, 16, 4, 303);
            double h = 255.0 * dome * plate * pit * (0.75 + 0.4 * grain);
            out[y * N + x] = to_byte(h);
        }
    return out;
}

// Grid picture of the ray-cast tunnel, 256x256: glowing lines over softly lit cells.
std::vector<unsigned char> make_grid() {
    constexpr int N = 256, cell = 32;
    std::vector<unsigned char> out(N * N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const int cx = x % cell, cy = y % cell;
            const double dx = std::min(cx, cell - 1 - cx), dy = std::min(cy, cell - 1 - cy);
            const double line = std::exp(-std::min(dx, dy) * 0.55);
            const double rx = (cx - 15.5) / 16.0, ry = (cy - 15.5) / 16.0;
            const double glow = 1.0 - 0.5 * (rx * rx + ry * ry);
            const double dot = std::exp(-((cx - 15.5) * (cx - 15.5) + (cy - 15.5) * (cy - 15.5)) * 0.08);
            const double n = tile_fbm(x / 32.0, y / 32.0, 8, 3, 401);
            const double v = 120.0 * glow * (0.8 + 0.4 * n) + 135.0 * line + 110.0 * dot;
            out[y * N + x] = to_byte(v);
        }
    return out;
}

// Overlay texture of the bump tunnel, 128x128: marble veins in 0..115, so that the
// unsaturated sum with the light spot (up to 128) never wraps.
std::vector<unsigned char> make_bump_texture() {
    constexpr int N = 128;
    std::vector<unsigned char> out(N * N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const double n = tile_fbm(x / 16.0, y / 16.0, 8, 5, 501);
            const double vein = std::abs(std::sin((x / double(N) + y / double(N)) * 2 * pi * 2 + n * 9.0));
            const double v = 18.0 + 55.0 * n + 42.0 * std::pow(1.0 - vein, 6);
            out[y * N + x] = static_cast<unsigned char>(std::clamp(v, 0.0, 115.0));
        }
    return out;
}

// Texture that the metaballs pierce and bend, 128x128 planar: glossy plastic domes in
// candy colours, so the bending at the ball rims reads as a raised, shiny surface.
std::vector<unsigned char> make_plasti() {
    constexpr int N = 128;
    canvas c(N, N);
    const rgb colours[5] = {{240, 60, 120}, {40, 170, 230}, {250, 190, 40}, {120, 220, 90}, {160, 90, 240}};
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            double d1, d2;
            int id;
            tile_cells(x / double(N), y / double(N), 4, 601, d1, d2, id);
            const double edge = std::clamp((d2 - d1) * 6.0, 0.0, 1.0);
            const double dome = std::sqrt(edge);
            rgb base = colours[id % 5];
            // A highlight toward the top left of every dome and a dark seam between them.
            const double n = tile_fbm(x / 8.0, y / 8.0, 16, 3, 602);
            rgb p = base * (0.25 + 0.7 * dome) * (0.9 + 0.2 * n);
            const double spec = std::pow(std::clamp(dome * 1.05 - d1 * 2.2 + 0.25, 0.0, 1.0), 12);
            p = p + rgb{255, 255, 255} * (spec * 0.8);
            c.at(x, y) = p;
        }
    return c.planar();
}

// Colour map of the voxel landscape, 256x256 planar: meadows, woods, rock and sand in
// patches, with fine detail because the near slices magnify it.
std::vector<unsigned char> make_cmap() {
    constexpr int N = 256;
    canvas c(N, N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const double big = tile_fbm(x / 64.0, y / 64.0, 4, 5, 701);
            const double wet = tile_fbm(x / 32.0, y / 32.0, 8, 4, 702);
            const double fine = tile_fbm(x / 4.0, y / 4.0, 64, 3, 703);
            rgb meadow{80, 150, 50}, wood{30, 90, 35}, rock{135, 120, 105}, sand{205, 180, 120}, snow{235, 240, 245};
            rgb col;
            if (big < 0.38) col = mix(sand, meadow, std::clamp((big - 0.30) * 12.5, 0.0, 1.0));
            else if (big < 0.55) col = mix(meadow, wood, std::clamp((wet - 0.4) * 4.0, 0.0, 1.0));
            else if (big < 0.68) col = mix(wood, rock, std::clamp((big - 0.6) * 12.5, 0.0, 1.0));
            else col = mix(rock, snow, std::clamp((big - 0.7) * 8.0, 0.0, 1.0));
            // Shade the patches as if lit from one side by the slope of the big pattern.
            const double slope = tile_fbm((x + 1) / 64.0, y / 64.0, 4, 5, 701) - big;
            col = col * (0.8 + 0.4 * fine + slope * 20.0);
            c.at(x, y) = col;
        }
    return c.planar();
}
