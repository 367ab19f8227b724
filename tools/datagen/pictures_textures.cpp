// Textures and maps of the 2D effects. Every effect wraps its texture coordinates, so
// each of these tiles seamlessly: they are built only from noise and cell patterns that
// repeat over the texture's own size.
#include <algorithm>
#include <cmath>

#include "datagen.h"
#include "raster.h"
#include "renders.h"

namespace {
constexpr double pi = 3.14159265358979323846;
}

// Tunnel wall and the ray-cast tunnel's grid, 256x256 grey: rendered
// (tools/art/tunnel.pov, tools/art/grid.pov); the plane is the render's red channel.

std::vector<unsigned char> make_tunnel_texture() { return render_plane("tunnel", 256, 256); }
// The ray-cast tunnel's grid is shown as rendered: crisp, so that the close views,
// which magnify a texel into a block several pixels wide, show chunky detail rather
// than a soft smear.
std::vector<unsigned char> make_grid() { return render_plane("grid", 256, 256); }

// Overlay of the bump tunnel, 128x128, below 128 so that the unsaturated sum with the
// light spot (up to 128) never wraps. The effect reads it at the pixel's own place on
// screen, shifted by the relief's slope, so it acts as a reflection, and it adds to red
// and green alike, so it is the picture's gold: bright bands of a sunset sky, two
// per tile so that the relief's slopes sweep through them, and two soft light boxes,
// over a ground dark enough that the wall between the lights does not turn olive.
std::vector<unsigned char> make_bump_texture() {
    constexpr int N = 128;
    auto box = [](double x, double y, double cx, double cy, double hw, double hh, double soft) {
        // Distance outside a rounded rectangle, wrapped so the tile repeats.
        double dx = std::abs(std::remainder(x - cx, N)) - hw, dy = std::abs(std::remainder(y - cy, N)) - hh;
        const double out = std::hypot(std::max(dx, 0.0), std::max(dy, 0.0)) + std::min(std::max(dx, dy), 0.0);
        return 1.0 - std::clamp((out + soft) / (2 * soft), 0.0, 1.0);
    };
    std::vector<unsigned char> out(N * N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const double wave = std::cos(2 * pi * (2.0 * y / N + 0.25 * std::sin(2 * pi * x / N)));
            const double lights = std::max(box(x, y, 34, 40, 14, 6, 9.0), box(x, y, 96, 92, 6, 14, 9.0));
            const double v = 12.0 + 100.0 * std::pow(0.5 + 0.5 * wave, 3) + 50.0 * lights;
            out[y * N + x] = static_cast<unsigned char>(std::clamp(v, 0.0, 120.0));
        }
    return out;
}

// Texture that the metaballs pierce and bend, 128x128 planar: rendered
// (tools/art/plasti.pov).
std::vector<unsigned char> make_plasti() { return render_planar("plasti", 128, 128); }
