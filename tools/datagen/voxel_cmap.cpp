// Colour map of the voxel landscape, 256x256 planar, baked along the camera's flight.
// The effect computes the hills itself (a plasma that changes every frame), but both
// the plasma and the flight are fixed, so for every frame of the part the bake knows
// which points of the map are on screen, how large, how far off, and the shape of the
// hills under them then. At each such point it decides what a lit desert shows there:
// which ground (dark dust on the flat basin floors, dunes low, sandstone higher,
// basalt on steep flanks and summits, frost on the summits seen from afar), how the
// flank faces a low sun, and how much dust haze lies in front of it. Each texel takes
// the average over the frames that show it, weighted so that its largest appearances
// (close to the camera) decide, and only then its own ground's pattern: fine per
// texel across the view and long along it, since the slices sample the map only
// every three texels in depth.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "datagen.h"
#include "raster.h"
#include "voxel_flight.h"

namespace {

using voxel_flight::heights;
using voxel_flight::sun_x;
using voxel_flight::sun_y;
using voxel_flight::sun_z;

// The part's length at the show's 70 frames a second.
constexpr int part_frames = 1613;

std::uint32_t hash(int x, int y, std::uint32_t seed) {
    return hash3(static_cast<std::uint32_t>(x & 255), static_cast<std::uint32_t>(y & 255), seed);
}
double unit(std::uint32_t h) { return h * (1.0 / 4294967295.0); }

// Smooth value noise over cells of cx by cy texels (each dividing 256), 0..1; tiles.
double cell_noise(int x, int y, int cx, int cy, std::uint32_t seed) {
    const int px = 256 / cx, py = 256 / cy, i = x / cx, j = y / cy;
    double tx = (x % cx + 0.5) / cx, ty = (y % cy + 0.5) / cy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto g = [&](int a, int b) { return unit(hash(a % px, b % py, seed)); };
    const double a = g(i, j), b = g(i + 1, j), c = g(i, j + 1), d = g(i + 1, j + 1);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

// Cells of about cx by cy texels round jittered points (tiling): the distances in
// cell units to the nearest point and the next, and the nearest one's hash.
struct cell {
    double d1, d2;
    std::uint32_t id;
};
cell cells(int x, int y, int cx, int cy, std::uint32_t seed) {
    const int nx = 256 / cx, ny = 256 / cy;
    const double u = (x + 0.5) / cx, v = (y + 0.5) / cy;
    const int i0 = static_cast<int>(std::floor(u)), j0 = static_cast<int>(std::floor(v));
    cell c{1e9, 1e9, 0};
    for (int j = j0 - 1; j <= j0 + 1; ++j)
        for (int i = i0 - 1; i <= i0 + 1; ++i) {
            const std::uint32_t h = hash(((i % nx) + nx) % nx, ((j % ny) + ny) % ny, seed);
            const double d = std::hypot(i + 0.15 + 0.7 * unit(h * 0x9e3779b9u) - u, j + 0.15 + 0.7 * unit(h) - v);
            if (d < c.d1) {
                c.d2 = c.d1;
                c.d1 = d;
                c.id = h;
            } else if (d < c.d2) {
                c.d2 = d;
            }
        }
    return c;
}

rgb times(rgb a, rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }

double smoothstep(double a, double b, double t) {
    t = std::clamp((t - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The kinds of ground, each with its own pattern.
enum ground { pan, pan_rim, gravel, dunes, sandstone, basalt, frost, grounds };

// The map's static patterns: one colour a texel for every kind of ground, with its
// fine detail and with most of it smoothed away (for ground the camera sees only
// close by, where a texel's detail is magnified into streaks and smudges), and a
// noise that shifts the bands between the kinds so that they make patches, not
// contours.
struct patterns {
    using colours = std::array<rgb, grounds>;
    std::vector<colours> fine = std::vector<colours>(65536), plain = std::vector<colours>(65536);
    std::vector<double> zone = std::vector<double>(65536);

    static colours ground_at(int x, int y, double detail) {
        // Dune fields in slightly different sands.
        const rgb sands[6] = {{214, 146, 86}, {222, 160, 98}, {200, 128, 76}, {230, 172, 110}, {206, 138, 80}, {218, 152, 92}};
        colours a;
        // Grain across the view: a texel wide, four long.
        const double grain = detail * (cell_noise(x, y, 4, 1, 16) - 0.5), grain2 = detail * (cell_noise((x + 2) & 255, y, 4, 1, 18) - 0.5);
        const double mottle = cell_noise(x, y, 8, 2, 13) - 0.5;
        const double streak = cell_noise(x, y, 16, 1, 21) - 0.5;
        a[pan] = rgb{84, 44, 40} * (1 + 0.25 * streak + 0.2 * grain);
        a[pan_rim] = rgb{104, 58, 48} * (1 + 0.2 * streak + 0.2 * grain);

        // Stony valley floors: dark stones a couple of texels across in darker sand.
        const cell gs = cells(x, y, 8, 2, 71);
        const double pebble = detail * (1 - smoothstep(0.25, 0.45, gs.d1)) * (0.6 + 0.4 * unit(gs.id));
        a[gravel] = mix(rgb{150, 92, 62} * (1 + 0.2 * mottle + 0.2 * grain), rgb{62, 44, 46}, 0.75 * pebble);

        // Dune fields twice as long along the view as across it, parted by darker
        // troughs, with wind ripples slanting across the view (long along it, so that
        // the sparse slices in depth do not make them shimmer).
        const cell f = cells(x, y, 32, 16, 31);
        // Each ripple a bright crest line over a broader trough.
        const double wave = 0.5 + 0.5 * std::sin(2 * 3.141592653589793 * (y / 3.0 + x / 32.0));
        const double ripples = detail * (2 * wave * wave * wave - 0.5);
        // Regions of redder and of paler, golden sand, a few dune fields across.
        const double region = smoothstep(0.3, 0.7, 0.7 * cell_noise(x, y, 64, 32, 33) + 0.3 * cell_noise(x, y, 32, 16, 34));
        const rgb sand = mix(times(sands[f.id % 6], {0.92, 0.8, 0.74}), times(sands[f.id % 6], {1.04, 1.1, 1.14}), region);
        rgb dune = sand * (1 + 0.4 * ripples + 0.3 * mottle + 0.4 * grain + 0.25 * grain2);
        const double edge = (f.d2 - f.d1) * 16;  // about texels to the field's edge
        if (edge < 2.5) dune = mix(dune * 0.8, dune, smoothstep(1.2, 2.5, edge));
        // Scattered dark stones, each a texel or two across and eight along.
        const cell st = cells(x, y, 8, 4, 61);
        const double stone = (st.id & 3) == 0 ? detail * (1 - smoothstep(0.18, 0.32, st.d1)) : 0;
        dune = mix(dune, rgb{54, 36, 36}, 0.9 * stone);
        // Boulders a few texels across and six or so along, lit on the sun's side
        // (-y), so that they sweep past the camera as solid shapes.
        const cell bd = cells(x, y, 16, 8, 81);
        if ((bd.id & 3) == 0 && bd.d1 < 0.34) {
            const double toward_sun = cells(x, y + 1, 16, 8, 81).d1 - cells(x, y - 1, 16, 8, 81).d1;
            const rgb rock = toward_sun > 0 ? rgb{150, 108, 88} : rgb{52, 34, 36};
            dune = mix(dune, rock * (1 + 0.2 * grain), 1 - smoothstep(0.24, 0.34, bd.d1));
        }
        a[dunes] = dune;

        // Sandstone strewn with boulders a couple of texels across.
        const cell t = cells(x, y, 6, 2, 41);
        const double boulder = detail * std::clamp(1 - t.d1 * 1.4, 0.0, 1.0);
        a[sandstone] = rgb{176, 90, 54} * (0.85 + 0.35 * boulder + 0.25 * grain);

        // Basalt with gullies running down the view and a few cracks.
        const double gully = cell_noise(x, y, 8, 1, 51) - 0.5;
        const cell r = cells(x, y, 24, 8, 52);
        const double crack = smoothstep(0.0, 0.12, r.d2 - r.d1);
        a[basalt] = rgb{92, 62, 54} * ((0.9 + 0.6 * gully + 0.2 * grain2) * (1 - detail * 0.35 * (1 - crack)));

        a[frost] = rgb{238, 228, 228} * (0.94 + 0.08 * grain);
        return a;
    }

    patterns() {
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const int k = 256 * y + x;
                zone[k] = 0.6 * cell_noise(x, y, 32, 16, 11) + 0.4 * cell_noise(x, y, 16, 8, 12) - 0.5;
                fine[k] = ground_at(x, y, 1);
                plain[k] = ground_at(x, y, 0.5);
            }
    }
    double zone_at(uint32_t px, uint32_t py) const {
        const int x = static_cast<int>((px >> 16) & 255), y = static_cast<int>((py >> 16) & 255);
        const double fx = ((px >> 8) & 255) / 256.0, fy = ((py >> 8) & 255) / 256.0;
        const int x1 = (x + 1) & 255, y1 = (y + 1) & 255;
        return (zone[256 * y + x] * (1 - fx) + zone[256 * y + x1] * fx) * (1 - fy) +
               (zone[256 * y1 + x] * (1 - fx) + zone[256 * y1 + x1] * fx) * fy;
    }
};

// The mean height round every texel of a frame (a box of 17 texels, twice, on the
// wrapping map): a point above it is on a crest, below it in a hollow.
struct surroundings {
    std::vector<double> mean = std::vector<double>(65536);
    void of(const heights& m) {
        std::vector<double> a(65536), b(65536);
        for (int k = 0; k < 65536; ++k) a[k] = m.h[k];
        for (int pass = 0; pass < 4; ++pass) {  // along rows and along columns, twice
            const bool rows = pass % 2 == 0;
            for (int line = 0; line < 256; ++line) {
                auto at = [&](int i) { return rows ? 256 * line + (i & 255) : 256 * (i & 255) + line; };
                double sum = 0;
                for (int i = -8; i <= 8; ++i) sum += a[at(i)];
                for (int i = 0; i < 256; ++i) {
                    b[at(i)] = sum / 17;
                    sum += a[at(i + 9)] - a[at(i - 8)];
                }
            }
            a.swap(b);
        }
        mean.swap(a);
    }
    double at(uint32_t px, uint32_t py) const { return mean[256 * ((py >> 16) & 255) + ((px >> 16) & 255)]; }
};

// The slopes lit as if the hills were this many times steeper per texel than a height
// step: enough for the plasma's gentle flanks to read as shaded valleys.
constexpr double relief = 1.0 / 6;

// What a lit landscape shows at one point of one frame: for each kind of ground, its
// share times the light falling on it, and the share of haze in front.
struct view {
    std::array<rgb, grounds> lit{};
    double haze = 0, depth = 0;
};

view landscape(const heights& m, const surroundings& round, const patterns& p, uint32_t px, uint32_t py, double depth) {
    const double h = m.at(px, py);
    const double gx = (m.at(px + 65536, py) - m.at(px - 65536, py)) / 2;
    const double gy = (m.at(px, py + 65536) - m.at(px, py - 65536)) / 2;
    const double nx = gx * relief, ny = gy * relief, nl = std::sqrt(nx * nx + ny * ny + 1);
    const double sl = std::sqrt(sun_x * sun_x + sun_y * sun_y + sun_z * sun_z);
    const double lambert = std::max(0.0, (nx * sun_x + ny * sun_y + sun_z) / (nl * sl));
    const double low = 245 - h;  // 0 at the lowest ground
    const double elev = low + 30 * p.zone_at(px, py);
    const double slope = std::sqrt(gx * gx + gy * gy);
    // A warm low sun; the shadows take the cool violet of the sky.
    const rgb sky{0.3, 0.24, 0.5}, sun{1.4, 1.16, 0.88};
    // Crests paler than the hollows between them, which the sky reaches less.
    const double above = round.at(px, py) - h;  // heights grow downward
    const rgb crest{1.3, 1.28, 1.3}, hollow{0.6, 0.52, 0.62};
    const rgb light = times(sky + sun * lambert, mix(mix(rgb{1, 1, 1}, hollow, smoothstep(0, 16, -above)), crest, smoothstep(3, 14, above)));
    std::array<double, grounds> share{};
    // Dark dust only on the basin floors the plasma flattens at its lowest (245):
    // the effect draws no level of its own, so a floor anywhere else runs up slopes.
    const double floor = smoothstep(236, 241, h);
    share[pan] = floor * smoothstep(241, 244.5, h);
    share[pan_rim] = floor - share[pan];
    // Each band above takes over from those below it. Basalt and frost mostly seen
    // from afar: close by, magnified over the whole screen, bare rock is a dull wall
    // and frost reads as mist.
    const double crag = std::max(smoothstep(9, 13, slope) * smoothstep(70, 110, elev), smoothstep(160, 172, elev));
    double rest = 1 - floor;
    share[frost] = rest * smoothstep(198, 206, elev) * smoothstep(20, 36, depth);
    rest -= share[frost];
    share[basalt] = rest * crag * (0.55 + 0.45 * smoothstep(14, 30, depth));
    rest -= share[basalt];
    share[sandstone] = rest * smoothstep(104, 116, elev);
    rest -= share[sandstone];
    share[gravel] = rest * smoothstep(210, 230, h);  // the valley floors round the basins
    share[dunes] = rest - share[gravel];
    view v;
    v.depth = depth;
    v.haze = 0.85 * smoothstep(10, 56, depth);
    for (int g = 0; g < grounds; ++g) v.lit[g] = light * (share[g] * (1 - v.haze));
    return v;
}

struct texel_sum {
    double w = 0, haze = 0, depth = 0;
    std::array<rgb, grounds> lit{};
};

// Adds weight w of a view to the four texels a bilinear sample at (px, py) reads, as
// the effect reads them: column 255's right neighbour is column 0 of the next row, and
// row 255 is its own lower neighbour (the guard row).
void attribute(std::vector<texel_sum>& acc, uint32_t px, uint32_t py, double w, const view& v) {
    const unsigned k = 256 * ((py >> 16) & 255) + ((px >> 16) & 255);
    const double fx = ((px >> 8) & 255) / 256.0, fy = ((py >> 8) & 255) / 256.0;
    const unsigned ks[4] = {k, k + 1, k + 256, k + 257};
    const double ws[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    for (int i = 0; i < 4; ++i) {
        unsigned j = ks[i];
        if (j >= 65536) j = j == 65792 ? 65280 : j - 256;
        texel_sum& t = acc[j];
        const double ww = w * ws[i];
        t.w += ww;
        t.haze += ww * v.haze;
        t.depth += ww * v.depth;
        for (int g = 0; g < grounds; ++g) t.lit[g] = t.lit[g] + v.lit[g] * ww;
    }
}

}  // namespace

std::vector<unsigned char> make_cmap() {
    const voxel_flight::tables t;
    const patterns p;
    heights m;
    surroundings round;
    std::vector<texel_sum> acc(65536);
    int32_t x0 = 0;
    const double step = 20480 * std::cos(256 * voxel_flight::pi * 0.0009765625);
    for (int frame = 0; frame < part_frames; ++frame) {
        m.plasma(t, frame);
        round.of(m);
        // Texels the flight never shows still get a plausible colour (the map is also
        // looked at as a picture): a faint share of every eighth frame's landscape.
        if (frame % 8 == 0)
            for (unsigned k = 0; k < 65536; ++k) {
                const uint32_t px = (k & 255) << 16 | 0x8000, py = (k >> 8) << 16 | 0x8000;
                const view v = landscape(m, round, p, px, py, 40);
                texel_sum& s = acc[k];
                s.w += 1e-9;
                s.haze += 1e-9 * v.haze;
                s.depth += 1e-9 * v.depth;
                for (int g = 0; g < grounds; ++g) s.lit[g] = s.lit[g] + v.lit[g] * 1e-9;
            }
        voxel_flight::frame_samples(m, x0, [&](const voxel_flight::sample& s) {
            // The span runs from the point in front to this one: half its pixels are
            // mostly each's. The fourth power of the span lets the largest views decide.
            const double r = s.rows;
            const double w = r * r * r * r;
            const view now = landscape(m, round, p, s.px, s.py, s.depth);
            if (s.has_front) {
                attribute(acc, s.qx, s.qy, w / 2, landscape(m, round, p, s.qx, s.qy, s.qdepth));
                attribute(acc, s.px, s.py, w / 2, now);
            } else {
                attribute(acc, s.px, s.py, w, now);
            }
        });
        x0 = voxel_flight::wrapcoord(x0 + step);
    }
    // Distance darkens toward a violet dusk, so the far ridges part from the near.
    const rgb haze{22, 12, 32};
    // The averages, smoothed along x: neighbouring texels there are decided by
    // different frames, and the slices, three texels apart in depth, would turn
    // their differences into blocks of flat colour between the slices.
    std::vector<texel_sum> mean(65536);
    for (int k = 0; k < 65536; ++k) {
        texel_sum& m = mean[k];
        const int y = k >> 8, x = k & 255;
        double total = 0;
        for (int dx = -3; dx <= 3; ++dx) {
            const texel_sum& s = acc[256 * y + ((x + dx) & 255)];
            const double f = (4 - std::abs(dx)) / s.w;
            total += 4 - std::abs(dx);
            m.haze += f * s.haze;
            m.depth += f * s.depth;
            for (int g = 0; g < grounds; ++g) m.lit[g] = m.lit[g] + s.lit[g] * f;
        }
        m.w = total;
    }
    canvas c(256, 256);
    for (int k = 0; k < 65536; ++k) {
        const texel_sum& s = mean[k];
        rgb v = haze * (s.haze / s.w);
        const double fineness = smoothstep(4, 12, s.depth / s.w);
        for (int g = 0; g < grounds; ++g) {
            const rgb a = mix(p.plain[k][g], p.fine[k][g], fineness);
            v = v + times(a, s.lit[g]) * (1 / s.w);
        }
        c.at(k & 255, k >> 8) = v;
    }
    // The effect does not blend row 255 into row 0 (row 255 is its own lower
    // neighbour): the two rows meet halfway, or the wrap shows as a seam.
    for (int x = 0; x < 256; ++x) {
        const rgb mid = mix(c.at(x, 255), c.at(x, 0), 0.5);
        c.at(x, 255) = mid;
        c.at(x, 0) = mid;
    }
    return c.planar();
}
