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
// The ray-cast tunnel magnifies the grid's texels into blocks many pixels wide close to
// the camera and shifts each row sideways by a moving wave, running on into the next
// row at the row's end. Features across the rows do not move and stay nearly crisp
// (softened over three rows, so the row the shift runs into differs little); along the
// rows the render is softened more, so that the edges the wave bends ramp over a few
// texels instead of stepping. Both wrap, so the grid still tiles.
std::vector<unsigned char> make_grid() {
    const std::vector<unsigned char> r = render_plane("grid", 256, 256);
    std::vector<unsigned char> rows(r.size()), out(r.size());
    constexpr int reach = 6;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            int sum = 0;
            for (int d = -reach; d <= reach; ++d) sum += r[256 * y + ((x + d) & 255)];
            rows[256 * y + x] = static_cast<unsigned char>((sum + reach) / (2 * reach + 1));
        }
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            out[256 * y + x] = static_cast<unsigned char>(
                (rows[256 * ((y + 255) & 255) + x] + 2 * rows[256 * y + x] + rows[256 * ((y + 1) & 255) + x] + 2) / 4);
    return out;
}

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
            const double v = 14.0 + 64.0 * std::pow(0.5 + 0.5 * wave, 2) + 50.0 * lights;
            out[y * N + x] = static_cast<unsigned char>(std::clamp(v, 0.0, 120.0));
        }
    return out;
}

// Texture that the metaballs pierce and bend, 128x128 planar: rendered
// (tools/art/plasti.pov).
std::vector<unsigned char> make_plasti() { return render_planar("plasti", 128, 128); }

// Colour map of the voxel landscape, 256x256 planar. The camera always looks along +x,
// sees about 96 texels ahead and samples the map in slices 4 texels apart, while each
// slice takes 320 samples across: so detail across the view (varying in y) is as fine
// as a texel, and detail along it (in x) is stretched over several texels, or it would
// flicker between slices. On that: a patchwork of fields (meadow with tufts and
// flowers, crop rows, furrows, heather, woods, an orchard) with tracks and hedges,
// rock outcrops with grain and cracks, a river and a pond. The height field is
// computed by the effect, so the only lighting baked in is that of the small features.
std::vector<unsigned char> make_cmap() {
    constexpr int N = 256;
    canvas c(N, N);
    const rgb grass{70, 150, 42}, grass_dry{140, 172, 58}, wheat{226, 188, 80}, soil{128, 84, 48},
        heather{132, 96, 120}, wood{40, 112, 44}, track{204, 174, 120}, hedge{40, 108, 36}, rock{150, 140, 128},
        deep{28, 84, 170}, shallow{70, 150, 200}, sand{226, 206, 146}, poppy{236, 60, 40}, daisy{250, 250, 235},
        buttercup{250, 220, 40}, orchard{50, 126, 42};
    // Crop rows: whole waves per 256 texels, so they tile across the wrap as well; the
    // waves run mostly across the view, slow along it.
    const int rowdir[6][2] = {{0, 32}, {8, 24}, {-8, 24}, {0, 24}, {4, 32}, {-4, 28}};
    auto speck = [](int x, int y, std::uint32_t seed) {  // one value per texel, 0..1
        std::uint32_t h = static_cast<std::uint32_t>(((x % N) + N) % N) * 0x8da6b343u ^
                          static_cast<std::uint32_t>(((y % N) + N) % N) * 0xd8163841u ^ seed * 0xcb1ab31fu;
        h ^= h >> 15;
        h *= 0x2c1b3c6du;
        h ^= h >> 12;
        h *= 0x297a2d39u;
        h ^= h >> 15;
        return h * (1.0 / 4294967295.0);
    };
    // Per texel across the view, smooth over 8 texels along it.
    auto streak = [&](int x, int y, std::uint32_t seed) {
        const int i = x >> 3;
        double t = (x & 7) / 8.0;
        t = t * t * (3 - 2 * t);
        return speck(i, y, seed) * (1 - t) + speck((i + 1) & 31, y, seed) * t;
    };
    // Smooth noise in cells of cx by cy texels (both dividing 256): clumps of grass.
    auto clumps = [&](int x, int y, int cx, int cy, std::uint32_t seed) {
        const int px = N / cx, py = N / cy, i = x / cx, j = y / cy;
        double tx = (x % cx + 0.5) / cx, ty = (y % cy + 0.5) / cy;
        tx = tx * tx * (3 - 2 * tx);
        ty = ty * ty * (3 - 2 * ty);
        const double a = speck(i, j, seed), b = speck((i + 1) % px, j, seed);
        const double c0 = speck(i, (j + 1) % py, seed), d = speck((i + 1) % px, (j + 1) % py, seed);
        return (a + (b - a) * tx) * (1 - ty) + (c0 + (d - c0) * tx) * ty;
    };
    auto smoothstep = [](double a, double b, double t) {
        t = std::clamp((t - a) / (b - a), 0.0, 1.0);
        return t * t * (3 - 2 * t);
    };
    for (int ty = 0; ty < N; ++ty)
        for (int tx = 0; tx < N; ++tx) {
            // The flight starts at texel (0, 0); shift the pattern so that it opens over
            // flowery meadow rather than inside a wood.
            const int x = (tx + 99) % N, y = (ty + 99) % N;
            const double u = (x + 0.5) / N, v = (y + 0.5) / N;
            const double h = streak(x, y, 711);
            // A tuft: a lit strand with its shadow beside it.
            const bool tuft_here = speck(x >> 2, y, 712) > 0.85, tuft_beside = speck(x >> 2, y - 1, 712) > 0.85;
            const double tuft = tuft_here ? 1.3 : (tuft_beside ? 0.72 : 1.0);
            const double fine = tile_fbm(x / 8.0, y / 8.0, 32, 2, 703);
            double d1, d2;
            int fid;
            tile_cells(u, v, 5, 738, d1, d2, fid);  // a seed that gives each kind of field a fair share
            const double border = (d2 - d1) * (N / 5.0) * 0.5;  // about texels to the field's edge
            const int* k = rowdir[(fid >> 7) % 6];
            const double wave = std::sin(2 * pi * (k[0] * x + k[1] * y) / N);
            rgb col;
            const double clump = clumps(x, y, 16, 4, 716);
            switch ((static_cast<std::uint32_t>(fid) * 2654435761u >> 20) % 6) {
                case 0: {  // meadow with flowers
                    col = mix(grass, grass_dry, fine) * ((0.62 + 0.5 * clump) * (0.7 + 0.6 * h) * tuft);
                    if (speck(x / 5, y, 713) > 0.965) {
                        const double which = speck(x / 5, y, 714);
                        col = which < 0.3 ? poppy : (which < 0.65 ? daisy : buttercup);
                    }
                    break;
                }
                case 1:  // ripe wheat in rows
                    col = wheat * ((0.7 + 0.36 * (0.5 + 0.5 * wave)) * (0.86 + 0.28 * h));
                    break;
                case 2:  // ploughed furrows, lit on one flank
                    col = soil * ((0.75 + 0.3 * smoothstep(-0.6, 0.9, wave)) * (0.85 + 0.3 * h));
                    break;
                case 3:  // heather in clumps, muted so that no stripe of it aliases far off
                    col = mix(grass * 0.8, heather, 0.35 + 0.5 * smoothstep(0.3, 0.7, clump)) * (0.85 + 0.3 * h);
                    break;
                case 4: {  // woods: round crowns lit from one side
                    double e1, e2, s1, s2;
                    int cid;
                    tile_cells(u, v, 32, 715, e1, e2, cid);
                    tile_cells(u + 0.2 / 32, v + 0.2 / 32, 32, 715, s1, s2, cid);
                    const double crown = std::clamp(1.0 - e1 / 0.62, 0.0, 1.0);
                    const double light = std::clamp((s1 - e1) * 3.0, -0.5, 0.5);
                    col = wood * ((0.62 + 0.6 * std::sqrt(crown) + 0.45 * light) * (0.7 + 0.6 * h));
                    break;
                }
                default: {  // mown pasture in broad stripes, dotted with an orchard
                    const double mow = std::sin(2 * pi * (k[0] * x + k[1] * y) / (4.0 * N));
                    col = mix(grass_dry, grass, mow > 0 ? 0.85 : 0.3) * ((0.8 + 0.3 * clump) * (0.86 + 0.28 * h) * tuft);
                    const double ox = ((x % 16) - 7.5) * 0.6, oy = (y % 16) - 7.5;
                    const double tr = std::hypot(ox, oy);
                    if (tr < 3.0) col = orchard * ((1.2 - 0.15 * oy / 3.0 - 0.1 * tr) * (0.85 + 0.3 * h));
                    else if (tr < 4.4 && oy > 0) col = col * 0.62;  // the trees' shadows
                    break;
                }
            }
            // Tracks along the field edges, hedges just inside them: wide enough that a
            // slice always meets one crossing the view.
            if (border < 1.25) col = track * (0.8 + 0.35 * h);
            else if (border < 3.6) col = hedge * ((0.65 + 0.6 * fine) * (0.75 + 0.5 * h) * tuft);
            // Rock outcrops with grain and cracks.
            const double crag = tile_fbm(x / 32.0, y / 32.0, 8, 4, 720);
            if (crag > 0.6) {
                double e1, e2;
                int eid;
                tile_cells(u, v, 16, 722, e1, e2, eid);
                const double grain = 0.5 * streak(x, y, 721) + 0.5 * streak(x + 4, y >> 1, 725);
                rgb stone = rock * ((0.6 + 0.55 * grain) * (0.85 + 0.3 * ((eid >> 4) % 3) / 2.0));
                if (e2 - e1 < 0.07) stone = stone * 0.5;
                col = mix(col, stone, smoothstep(0.6, 0.64, crag));
            }
            // Water: a river running diagonally (its meander repeats along it) and a pond.
            const int along = ((x - y) % N + N) % N;
            const double meander = 14.0 * std::sin(2 * pi * along / N) + 6.0 * std::sin(2 * pi * 3 * along / N + 1.3);
            double across = std::fmod(x + y + meander - 150.0 + 4.0 * N, double(N));
            if (across > N / 2.0) across -= N;
            const double river = std::abs(across) / std::sqrt(2.0);
            const double pdx = std::remainder(x - 70.0, double(N)), pdy = std::remainder(y - 200.0, double(N));
            const double pond = std::hypot(pdx * 0.8, pdy * 1.2) - 12.0 + 3.0 * tile_fbm(x / 8.0, y / 8.0, 32, 2, 723);
            const double shore = std::min(river - 3.6, pond);  // below 0 is water
            if (shore < 0) {
                rgb w = mix(shallow, deep, std::clamp(-shore / 3.0, 0.0, 1.0)) * (0.86 + 0.28 * streak(x, y, 726));
                if (speck(x, y, 727) > 0.975) w = rgb{235, 245, 255};  // sparkles
                col = w;
            } else if (shore < 2.4) {
                col = sand * (0.82 + 0.3 * h);
                if (speck(x >> 2, y, 724) > 0.75) col = hedge * (0.9 + 0.4 * h);  // reeds
            }
            c.at(tx, ty) = col;
        }
    return c.planar();
}
