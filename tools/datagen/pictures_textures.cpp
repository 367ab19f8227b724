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

// Grid picture of the ray-cast tunnel, 256x256: bright hexagonal panels with bevelled
// rims, dark seams and inlaid rings, crosses and lamps. The effect subtracts two
// moving samples of the (halved) tunnel texture, about 160 on average, so the panels sit
// near white: what is left is the stone moving under a fixed, bold frame.
std::vector<unsigned char> make_grid() {
    constexpr int N = 256, cols = 8, rows = 10;  // even row count: the offset rows tile too
    constexpr double W = double(N) / cols, H = double(N) / rows;
    std::vector<unsigned char> out(N * N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const int r0 = static_cast<int>(std::floor(py / H)), c0 = static_cast<int>(std::floor(px / W));
            // Centres of a hexagonal lattice; the nearest one owns the pixel and the exact
            // distance to its cell border is the smallest distance to a bisector.
            double cx[16], cy[16];
            int ids[16], n = 0, best = 0;
            double bestd = 1e18;
            for (int r = r0 - 1; r <= r0 + 2; ++r)
                for (int c = c0 - 2; c <= c0 + 1; ++c) {
                    cx[n] = (c + 0.5) * W + ((r & 1) ? W / 2 : 0.0);
                    cy[n] = r * H;
                    ids[n] = (((r % rows) + rows) % rows) * cols + ((c % cols) + cols) % cols;
                    const double d = (px - cx[n]) * (px - cx[n]) + (py - cy[n]) * (py - cy[n]);
                    if (d < bestd) bestd = d, best = n;
                    ++n;
                }
            double edge = 1e9;
            for (int k = 0; k < n; ++k) {
                if (k == best) continue;
                const double dk = (px - cx[k]) * (px - cx[k]) + (py - cy[k]) * (py - cy[k]);
                edge = std::min(edge, (dk - bestd) / (2 * std::hypot(cx[k] - cx[best], cy[k] - cy[best])));
            }
            const double dx = px - cx[best], dy = py - cy[best], rad = std::hypot(dx, dy);
            const int id = ids[best];
            const double grime = tile_fbm(x / 16.0, y / 16.0, 16, 3, 401);
            double v = 249.0 + 6.0 * grime;
            // Bevel lit from the top left, then a dark seam.
            if (edge < 4.5) {
                const double lit = rad > 0 ? (-dx - dy) / (rad * std::sqrt(2.0)) : 0.0;
                v = 225.0 + 30.0 * lit;
            }
            if (edge < 1.6) v = 40.0 + 60.0 * std::clamp(edge - 0.6, 0.0, 1.0);
            // Inlays, by panel, bold enough to survive the wave that shears the rows: a
            // ring round a lamp, a thick cross, three large studs.
            if (edge >= 4.5) switch (id % 3) {
                case 0:
                    if (std::abs(rad - 7.0) < 1.8) v = 100.0;
                    else if (rad < 3.2) v = 255.0;
                    break;
                case 1:
                    if ((std::abs(dx) < 2.0 || std::abs(dy) < 2.0) && rad < 8.5) v = 95.0;
                    break;
                default:
                    for (int k = 0; k < 3; ++k) {
                        const double a = k * 2 * pi / 3 - pi / 2;
                        if (std::hypot(dx - 6.0 * std::cos(a), dy - 6.0 * std::sin(a)) < 2.6) v = 85.0;
                    }
                    break;
            }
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
            const double highlight = std::pow(std::clamp(dome * 1.05 - d1 * 2.2 + 0.25, 0.0, 1.0), 12);
            p = p + rgb{255, 255, 255} * (highlight * 0.8);
            c.at(x, y) = p;
        }
    return c.planar();
}

// Colour map of the voxel landscape, 256x256 planar. The camera always looks along +x,
// sees about 96 texels ahead and samples the map in slices 4 texels apart, while each
// slice takes 320 samples across: so detail across the view (varying in y) is as fine
// as a texel, and detail along it (in x) is stretched over several texels, or it would
// flicker between slices. On that: a patchwork of fields (meadow with tufts and
// flowers, crop rows, furrows, lavender, woods, an orchard) with tracks and hedges,
// rock outcrops with grain and cracks, a river and a pond. The height field is
// computed by the effect, so the only lighting baked in is that of the small features.
std::vector<unsigned char> make_cmap() {
    constexpr int N = 256;
    canvas c(N, N);
    const rgb grass{70, 150, 42}, grass_dry{140, 172, 58}, wheat{226, 188, 80}, soil{128, 84, 48},
        lavender{156, 100, 214}, wood{40, 112, 44}, track{204, 174, 120}, hedge{40, 108, 36}, rock{150, 140, 128},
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
                    col = soil * ((0.55 + 0.6 * smoothstep(-0.6, 0.9, wave)) * (0.8 + 0.4 * h));
                    break;
                case 3:  // lavender rows with grass between
                    col = mix(grass * 0.75, lavender, smoothstep(-0.2, 0.4, wave)) * (0.8 + 0.4 * h);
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
