// The water effect's pictures: the frame of leaves laid over the water (black is
// transparent there, so leaves are drawn with hard edges and never pure black) and the
// pond bed seen through the water.
#include <algorithm>
#include <cmath>

#include "datagen.h"
#include "pcg.h"
#include "raster.h"

namespace {

constexpr int W = 320, H = 200;
constexpr double pi = 3.14159265358979323846;

// Hard-edged painting: a pixel is either untouched (black) or fully a leaf/twig colour.
struct leaf_layer {
    canvas col{W, H};
    std::vector<unsigned char> mask = std::vector<unsigned char>(W * H, 0);
    void put(int x, int y, rgb c) {
        if (x < 0 || y < 0 || x >= W || y >= H) return;
        // The middle of the pond stays open water, whatever a long twig would reach.
        const double ex = (x - 160) / 78.0, ey = (y - 100) / 48.0;
        if (ex * ex + ey * ey < 1.0) return;
        col.at(x, y) = c;
        mask[y * W + x] = 255;
    }
};

void twig(leaf_layer& L, double x0, double y0, double x1, double y1, double r0, double r1, rgb bark) {
    const double len = std::hypot(x1 - x0, y1 - y0);
    const int steps = std::max(2, static_cast<int>(len * 2));
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const double cx = x0 + (x1 - x0) * t, cy = y0 + (y1 - y0) * t, r = r0 + (r1 - r0) * t;
        const int ri = static_cast<int>(std::ceil(r));
        for (int dy = -ri; dy <= ri; ++dy)
            for (int dx = -ri; dx <= ri; ++dx) {
                const double d = std::hypot(dx + 0.5 - (cx - std::floor(cx)), dy + 0.5 - (cy - std::floor(cy)));
                if (d > r) continue;
                // Round bark: lit from the top left, darker toward the rim.
                const double shade = 0.55 + 0.45 * (1.0 - d / (r + 0.01)) + 0.15 * (-dx - dy) / (r + 1.0);
                L.put(static_cast<int>(std::floor(cx)) + dx, static_cast<int>(std::floor(cy)) + dy, bark * shade);
            }
    }
}

void leaf(leaf_layer& L, pcg32& rng, double bx, double by, double ang, double len, double wid, rgb base) {
    const double ca = std::cos(ang), sa = std::sin(ang);
    const double vein_light = rng.range(0.9, 1.25);
    const int reach = static_cast<int>(len + wid) + 2;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const double px = dx + 0.5, py = dy + 0.5;
            const double t = px * ca + py * sa;      // along the leaf, 0 at the stalk
            const double s = -px * sa + py * ca;     // across
            if (t < 0 || t > len) continue;
            const double u = t / len;
            const double half = 0.5 * wid * std::pow(std::sin(pi * std::pow(u, 0.8)), 0.9);
            if (std::abs(s) > half) continue;
            const double across = half > 0 ? std::abs(s) / half : 1.0;
            // One half of the blade catches more light; veins run out from the midrib.
            double k = (s < 0 ? 1.05 : 0.78) * (0.8 + 0.35 * u * (1 - u) * 4 * 0.5);
            const double vein = std::sin((t - std::abs(s) * 1.3) * 1.1);
            if (vein > 0.93) k *= 1.12;
            if (std::abs(s) < 0.7) k *= vein_light;
            if (across > 0.86) k *= 0.7;             // darker rim
            rgb c = base * k;
            c.r = std::max(c.r, 3.0);
            c.g = std::max(c.g, 10.0);
            c.b = std::max(c.b, 2.0);
            L.put(static_cast<int>(std::floor(bx)) + dx, static_cast<int>(std::floor(by)) + dy, c);
        }
}

rgb leaf_colour(pcg32& rng) {
    const double pick = rng.uniform();
    if (pick < 0.08) return {rng.range(170, 215), rng.range(140, 175), rng.range(30, 55)};   // a turning leaf
    if (pick < 0.35) return {rng.range(60, 95), rng.range(140, 185), rng.range(35, 60)};     // young, light
    return {rng.range(25, 55), rng.range(85, 135), rng.range(25, 50)};                       // deep green
}

// A branch grows from outside the frame edge inward and carries leaves on both sides.
void branch(leaf_layer& L, pcg32& rng, double x, double y, double ang, double length, double radius, int depth) {
    const rgb bark{rng.range(70, 95), rng.range(48, 62), rng.range(28, 38)};
    const double step = 5.0;
    const int n = std::max(1, static_cast<int>(length / step));
    double curve = rng.range(-0.035, 0.035);
    std::vector<double> px, py, pa;
    for (int i = 0; i <= n; ++i) {
        px.push_back(x);
        py.push_back(y);
        pa.push_back(ang);
        const double nx = x + std::cos(ang) * step, ny = y + std::sin(ang) * step;
        const double r = radius * (1.0 - 0.75 * i / n);
        twig(L, x, y, nx, ny, r, radius * (1.0 - 0.75 * (i + 1) / n), bark);
        x = nx;
        y = ny;
        ang += curve + rng.range(-0.06, 0.06);
        if (rng.uniform() < 0.08) curve = -curve;
    }
    if (depth > 0)
        for (int k = 0; k < 2; ++k) {
            const int at = n / 3 + rng.below(std::max(1, n / 2));
            const double side = (k == 0 ? 1 : -1) * rng.range(0.5, 0.9);
            branch(L, rng, px[at], py[at], pa[at] + side, length * rng.range(0.35, 0.55), radius * 0.5, depth - 1);
        }
    // Leaves along the outer two thirds, alternating sides, leaning toward the tip.
    for (int i = n / 4; i <= n; ++i) {
        for (int side = -1; side <= 1; side += 2) {
            if (rng.uniform() < 0.25) continue;
            const double a = pa[i] + side * rng.range(0.5, 1.1);
            const double len = rng.range(12, 24) * (depth == 2 ? 1.15 : 1.0);
            leaf(L, rng, px[i], py[i], a, len, len * rng.range(0.38, 0.5), leaf_colour(rng));
        }
    }
    leaf(L, rng, x, y, ang, rng.range(16, 24), rng.range(7, 10), leaf_colour(rng));
}

leaf_layer paint_leaves() {
    leaf_layer L;
    pcg32 rng(20240611);
    // Branches enter from all four edges; the long sides get more of them.
    struct entry {
        double x, y, ang, len;
    };
    std::vector<entry> entries;
    for (int i = 0; i < 6; ++i) entries.push_back({25.0 + i * 54 + rng.range(-12, 12), -6, pi / 2, rng.range(28, 55)});
    for (int i = 0; i < 6; ++i) entries.push_back({10.0 + i * 58 + rng.range(-12, 12), H + 6, -pi / 2, rng.range(25, 50)});
    for (int i = 0; i < 3; ++i) entries.push_back({-6, 30.0 + i * 70 + rng.range(-10, 10), 0, rng.range(35, 65)});
    for (int i = 0; i < 3; ++i) entries.push_back({W + 6, 35.0 + i * 68 + rng.range(-10, 10), pi, rng.range(35, 65)});
    for (const entry& e : entries)
        branch(L, rng, e.x, e.y, e.ang + rng.range(-0.55, 0.55), e.len, rng.range(2.2, 3.6), 2);
    // A dense fringe right at the border hides the rows the water never redraws.
    for (int i = 0; i < 110; ++i) {
        double x, y;
        const int edge = rng.below(4);
        if (edge < 2) {
            x = rng.range(-10, W + 10);
            y = edge == 0 ? rng.range(-8, 10) : rng.range(H - 10, H + 8);
        } else {
            y = rng.range(-10, H + 10);
            x = edge == 2 ? rng.range(-8, 10) : rng.range(W - 10, W + 8);
        }
        const double inward = std::atan2(H / 2.0 - y, W / 2.0 - x) + rng.range(-1.2, 1.2);
        const double len = rng.range(14, 26);
        leaf(L, rng, x, y, inward, len, len * rng.range(0.38, 0.5), leaf_colour(rng));
    }
    return L;
}

}  // namespace

std::vector<unsigned char> make_foglie() {
    const leaf_layer L = paint_leaves();
    std::vector<unsigned char> out = L.col.planar();
    // A leaf pixel must never be pure black, or the overlay would treat it as a hole.
    for (int i = 0; i < W * H; ++i)
        if (L.mask[i] && out[i] == 0 && out[64000 + i] == 0 && out[128000 + i] == 0) out[64000 + i] = 1;
    return out;
}

std::vector<unsigned char> make_foglie_mask() { return paint_leaves().mask; }

std::vector<unsigned char> make_sfondo() {
    canvas c(W, H);
    pcg32 rng(777001);
    // Sand and silt, with soft ripple bands left by the current.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double n = tile_fbm(x / 40.0, y / 40.0, 8, 5, 11);
            const double fine = tile_noise(x / 2.0, y / 2.0, 160, 12);
            const double band = 0.5 + 0.5 * std::sin((x * 0.35 + y * 0.9) * 0.22 + 6 * tile_fbm(x / 64.0, y / 64.0, 5, 3, 13));
            const double mud = std::clamp((tile_fbm(x / 90.0, y / 90.0, 4, 4, 14) - 0.45) * 3.0, 0.0, 1.0);
            rgb sand{118, 104, 70};
            rgb silt{58, 62, 42};
            rgb col = mix(sand, silt, mud);
            col = col * (0.7 + 0.45 * n + 0.12 * band + 0.1 * (fine - 0.5));
            c.at(x, y) = col;
        }
    // Pebbles: shaded ellipses with a shadow toward the bottom right.
    for (int i = 0; i < 170; ++i) {
        const double cx = rng.range(0, W), cy = rng.range(0, H);
        const double rx = rng.range(2.5, 11), ry = rx * rng.range(0.55, 0.9), a = rng.range(0, pi);
        const double tone = rng.range(0.6, 1.25);
        const int kind = rng.below(4);
        rgb stone = kind == 0 ? rgb{150, 145, 135} : kind == 1 ? rgb{135, 110, 85} : kind == 2 ? rgb{95, 98, 100} : rgb{165, 140, 100};
        stone = stone * tone;
        const int ext = static_cast<int>(rx) + 4;
        for (int dy = -ext; dy <= ext; ++dy)
            for (int dx = -ext; dx <= ext; ++dx) {
                const int x = static_cast<int>(cx) + dx, y = static_cast<int>(cy) + dy;
                if (x < 0 || y < 0 || x >= W || y >= H) continue;
                auto inside = [&](double ox, double oy) {
                    const double u = (ox * std::cos(a) + oy * std::sin(a)) / rx;
                    const double v = (-ox * std::sin(a) + oy * std::cos(a)) / ry;
                    return u * u + v * v;
                };
                const double q = inside(dx, dy);
                const double qs = inside(dx - 2.0, dy - 2.0);
                if (q < 1.0) {
                    const double nz = std::sqrt(1.0 - q);
                    const double u = (dx * std::cos(a) + dy * std::sin(a)) / rx;
                    const double v = (-dx * std::sin(a) + dy * std::cos(a)) / ry;
                    const double lit = 0.45 + 0.55 * std::clamp(nz * 0.6 - (u * std::cos(a) - v * std::sin(a)) * 0.3 - (u * std::sin(a) + v * std::cos(a)) * 0.3, 0.0, 1.0);
                    const double speck = 0.9 + 0.2 * tile_noise(x * 0.9, y * 0.9, 288, 15 + i);
                    c.at(x, y) = stone * (lit * speck) + rgb{40, 40, 40} * std::pow(nz, 8) * 0.8;
                } else if (qs < 1.0) {
                    c.at(x, y) = c.at(x, y) * 0.62;
                }
            }
    }
    // Water weed: long swaying strands rooted in the silt.
    for (int i = 0; i < 34; ++i) {
        double x = rng.range(0, W), y = rng.range(0, H);
        double ang = rng.range(-pi, pi);
        const double len = rng.range(25, 75), wid = rng.range(1.2, 2.4);
        const rgb weed{rng.range(30, 60), rng.range(80, 120), rng.range(30, 50)};
        const double sway = rng.range(0.04, 0.09), phase = rng.range(0, 6);
        for (double t = 0; t < len; t += 0.5) {
            const double r = wid * (1.0 - 0.7 * t / len);
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx)
                    if (dx * dx + dy * dy <= r * r) {
                        const double k = 0.75 + 0.35 * std::sin(t * 0.8);
                        c.blend(static_cast<int>(x) + dx, static_cast<int>(y) + dy, weed * k, 0.85);
                    }
            ang += sway * std::sin(t * 0.12 + phase);
            x += std::cos(ang) * 0.5;
            y += std::sin(ang) * 0.5;
        }
    }
    // Caustics: a bright net of light focused by the surface, and a gentle green tint.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double d1, d2;
            int id;
            const double wob = 0.03 * tile_fbm(x / 30.0, y / 30.0, 11, 3, 21);
            tile_cells(x / 320.0 + wob, y / 320.0 + wob, 14, 22, d1, d2, id);
            const double edge = std::clamp(1.0 - (d2 - d1) * 9.0, 0.0, 1.0);
            const double light = std::pow(edge, 3) * 46.0;
            rgb p = c.at(x, y);
            p = rgb{p.r * 0.82, p.g * 0.95, p.b * 0.9} + rgb{light * 0.8, light, light * 0.8};
            const double vx = (x - 160) / 200.0, vy = (y - 100) / 140.0;
            c.at(x, y) = p * (1.0 - 0.35 * (vx * vx + vy * vy));
        }
    return c.planar();
}
