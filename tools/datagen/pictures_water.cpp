// The water effect's pictures: the frame of leaves laid over the water (black is
// transparent there, so leaves are drawn with hard edges and never pure black) and the
// pond bed seen through the water.
#include <algorithm>
#include <cmath>

#include "datagen.h"
#include "pcg.h"
#include "raster.h"
#include "renders.h"

namespace {

constexpr int W = 320, H = 200;
constexpr double pi = 3.14159265358979323846;

// The name plates appear over the middle of the pond, so the leaves keep out of this
// rounded box (a little inside the plates' span, so the margins can carry a few tips).
bool in_clear_zone(double x, double y) {
    constexpr double x0 = 23, x1 = 297, y0 = 38, y1 = 147, round = 16;
    const double qx = std::max({x0 + round - x, x - (x1 - round), 0.0});
    const double qy = std::max({y0 + round - y, y - (y1 - round), 0.0});
    return x > x0 && x < x1 && y > y0 && y < y1 && qx * qx + qy * qy < round * round;
}

// Hard-edged painting: a pixel is either untouched (black) or fully a leaf/twig colour.
struct leaf_layer {
    canvas col{W, H};
    std::vector<unsigned char> mask = std::vector<unsigned char>(W * H, 0);
    void put(int x, int y, rgb c) {
        if (x < 0 || y < 0 || x >= W || y >= H) return;
        if (in_clear_zone(x + 0.5, y + 0.5)) return;   // last guard: shapes already avoid it
        col.at(x, y) = c;
        mask[y * W + x] = 255;
    }
    // Where shapes may not reach: the clear zone, and while `soft` is set also a
    // rounded, wobbly oval that leaves the edge middles thin and the corners full.
    bool soft = true;
    bool avoid(double x, double y) const {
        if (in_clear_zone(x, y)) return true;
        if (!soft) return false;
        const double u = std::abs(x - W / 2.0) / (0.97 * W / 2), v = std::abs(y - H / 2.0) / (0.86 * H / 2);
        const double wobble = 0.7 + 0.6 * tile_fbm(x / 64.0, y / 64.0, 5, 3, 34);
        return std::pow(u, 2.8) + std::pow(v, 2.8) < wobble;
    }
};

void twig(leaf_layer& L, double x0, double y0, double x1, double y1, double r0, double r1, rgb bark) {
    const double len = std::hypot(x1 - x0, y1 - y0);
    const int steps = std::max(2, static_cast<int>(len * 2));
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const double cx = x0 + (x1 - x0) * t, cy = y0 + (y1 - y0) * t;
        // Radii come from callers' tapering; keep them finite and small so the loop
        // bounds below stay sane whatever they pass.
        const double r = std::clamp(r0 + (r1 - r0) * t, 0.5, 8.0);
        if (!std::isfinite(cx) || !std::isfinite(cy) || std::abs(cx) > 1e4 || std::abs(cy) > 1e4) return;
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

// A leaf from its stalk at (bx, by); it is shortened, or dropped, rather than cut by
// the clear zone. Returns whether it was drawn.
bool leaf(leaf_layer& L, pcg32& rng, double bx, double by, double ang, double len, double wid, rgb base) {
    const double ca = std::cos(ang), sa = std::sin(ang);
    const double vein_light = rng.range(0.9, 1.25);
    const double lit_side = rng.uniform() < 0.5 ? 1.0 : -1.0;
    for (int attempt = 0; attempt < 3; ++attempt, len *= 0.72, wid *= 0.8) {
        if (len < 6) return false;
        bool clear = true;
        for (double t = 0; t <= len && clear; t += 1.0)
            for (double s = -0.5 * wid; s <= 0.5 * wid && clear; s += 1.0)
                clear = !L.avoid(bx + t * ca - s * sa, by + t * sa + s * ca);
        if (!clear) continue;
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
                double k = (s * lit_side < 0 ? 1.08 : 0.76) * (0.82 + 0.3 * u * (1 - u) * 2);
                const double vein = std::sin((t - std::abs(s) * 1.3) * 1.1);
                if (vein > 0.93) k *= 1.12;
                if (std::abs(s) < 0.7) k *= vein_light;
                if (across > 0.86) k *= 0.68;            // darker rim
                rgb c = base * k;
                c.r = std::max(c.r, 3.0);
                c.g = std::max(c.g, 10.0);
                c.b = std::max(c.b, 2.0);
                L.put(static_cast<int>(std::floor(bx)) + dx, static_cast<int>(std::floor(by)) + dy, c);
            }
        return true;
    }
    return false;
}

rgb leaf_colour(pcg32& rng) {
    const double pick = rng.uniform();
    if (pick < 0.07) return {rng.range(175, 220), rng.range(140, 180), rng.range(30, 55)};   // a turning leaf
    if (pick < 0.10) return {rng.range(150, 185), rng.range(70, 95), rng.range(30, 45)};     // a russet one
    if (pick < 0.38) return {rng.range(70, 105), rng.range(150, 195), rng.range(40, 65)};    // young, light
    return {rng.range(28, 58), rng.range(92, 140), rng.range(28, 52)};                       // deep green
}

// A branch grows from outside the frame edge inward and carries leaves on both sides;
// it stops growing where it would reach into the clear zone.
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
        if (L.avoid(nx, ny) || L.avoid(nx + std::cos(ang) * 4, ny + std::sin(ang) * 4)) break;
        twig(L, x, y, nx, ny, radius * (1.0 - 0.75 * i / n), radius * (1.0 - 0.75 * (i + 1) / n), bark);
        x = nx;
        y = ny;
        ang += curve + rng.range(-0.06, 0.06);
        if (rng.uniform() < 0.08) curve = -curve;
    }
    const int m = static_cast<int>(px.size()) - 1;   // points actually grown
    if (depth > 0 && m >= 3)
        for (int k = 0; k < 2; ++k) {
            const int at = m / 3 + rng.below(std::max(1, m / 2));
            const double side = (k == 0 ? 1 : -1) * rng.range(0.5, 0.9);
            branch(L, rng, px[at], py[at], pa[at] + side, length * rng.range(0.35, 0.55), radius * 0.5, depth - 1);
        }
    // Leaves along the outer two thirds, alternating sides, leaning toward the tip.
    for (int i = m / 4; i <= m; ++i) {
        for (int side = -1; side <= 1; side += 2) {
            if (rng.uniform() < 0.25) continue;
            const double a = pa[i] + side * rng.range(0.5, 1.1);
            const double len = rng.range(13, 25) * (depth == 2 ? 1.25 : 1.0);
            leaf(L, rng, px[i], py[i], a, len, len * rng.range(0.38, 0.5), leaf_colour(rng));
        }
    }
    leaf(L, rng, x, y, ang, rng.range(16, 24), rng.range(7, 10), leaf_colour(rng));
}

// A random point near one edge, `depth` pixels deep at most (edge 0 top, 1 bottom,
// 2 left, 3 right), and the direction from it toward the middle of the pond.
void edge_point(pcg32& rng, int edge, double depth, double& x, double& y, double& inward) {
    if (edge < 2) {
        x = rng.range(-10, W + 10);
        y = edge == 0 ? rng.range(-8, depth) : rng.range(H - depth, H + 8);
    } else {
        y = rng.range(-10, H + 10);
        x = edge == 2 ? rng.range(-8, depth) : rng.range(W - depth, W + 8);
    }
    inward = std::atan2(H / 2.0 - y, W / 2.0 - x);
}

leaf_layer paint_leaves() {
    leaf_layer L;
    pcg32 rng(20240611);
    // Deep shade along the top and bottom: the water view never redraws those rows, so
    // they must be covered everywhere (or the boat would leave trails there). The
    // inner edge wanders so that no straight line shows.
    for (int x = 0; x < W; ++x) {
        const double top = 16 + 7 * tile_fbm(x / 23.0, 0.5, 14, 3, 31);
        const double bottom = H - 17 - 8 * tile_fbm(x / 23.0, 3.5, 14, 3, 32);
        for (int y = 0; y < H; ++y) {
            if (y >= top && y < bottom) continue;
            const double n = tile_fbm(x / 6.0, y / 6.0, 54, 3, 33);
            const double depth = y < top ? 1.0 - y / top : (y - bottom) / (H - bottom);
            const double k = 0.55 + 0.9 * n + 0.25 * (1.0 - depth);
            L.put(x, y, rgb{14, 34, 12} * k);
        }
    }
    // Under-layer: small leaves in shadow, hiding the shade's wandering edge.
    L.soft = false;
    for (int i = 0; i < 190; ++i) {
        const int edge = i % 8 < 3 ? 0 : i % 8 < 6 ? 1 : 2 + (i % 8 - 6);
        double x, y, inward;
        edge_point(rng, edge, edge < 2 ? 20 : 12, x, y, inward);
        const double len = rng.range(10, 18);
        leaf(L, rng, x, y, inward + rng.range(-1.3, 1.3), len, len * rng.range(0.38, 0.5), leaf_colour(rng) * 0.6);
    }
    L.soft = true;
    struct entry {
        double x, y, ang, len;
    };
    std::vector<entry> entries;
    // Corner clusters: branches fan out from just beyond each corner, from along the
    // top or bottom edge round to along the side.
    const double cx[4] = {-8, W + 8, -8, W + 8}, cy[4] = {-8, -8, H + 8, H + 8};
    for (int c = 0; c < 4; ++c) {
        const double base = std::atan2(H / 2.0 - cy[c], W / 2.0 - cx[c]);
        for (int k = 0; k < 4; ++k) {
            const double spread = (k - 1.5) * 0.42 + rng.range(-0.12, 0.12);
            entries.push_back({cx[c], cy[c], base + spread, rng.range(60, 95)});
        }
    }
    // Along the edges: branches that run parallel to the border.
    for (int i = 0; i < 3; ++i) entries.push_back({75.0 + i * 85 + rng.range(-15, 15), -6, pi / 2 + (i % 2 ? 1.1 : -1.1), rng.range(35, 55)});
    for (int i = 0; i < 4; ++i) entries.push_back({45.0 + i * 75 + rng.range(-12, 12), H + 6, -pi / 2 + (i % 2 ? 1.0 : -1.0), rng.range(40, 60)});
    for (int i = 0; i < 2; ++i) entries.push_back({-6, 80.0 + i * 45 + rng.range(-8, 8), i ? 1.2 : -1.2, rng.range(30, 45)});
    for (int i = 0; i < 2; ++i) entries.push_back({W + 6, 75.0 + i * 50 + rng.range(-8, 8), pi + (i ? -1.2 : 1.2), rng.range(30, 45)});
    for (const entry& e : entries)
        branch(L, rng, e.x, e.y, e.ang + rng.range(-0.15, 0.15), e.len, rng.range(2.2, 3.4), 2);
    // A bright fringe of leaves right at the border, on top of everything; these may
    // hang in from the edge middles too, breaking the line of the shade.
    L.soft = false;
    for (int i = 0; i < 90; ++i) {
        double x, y, inward;
        edge_point(rng, rng.below(4), 10, x, y, inward);
        const double len = rng.range(14, 26);
        leaf(L, rng, x, y, inward + rng.range(-1.2, 1.2), len, len * rng.range(0.38, 0.5), leaf_colour(rng));
    }
    return L;
}

}  // namespace

std::vector<unsigned char> make_foglie() {
    leaf_layer L = paint_leaves();
    // The leaves are a frame, not the picture: a little muted and dimmed, and the outer
    // ones lie deeper in the trees' shade, darkening toward the screen's edges and
    // corners, so the eye stays on the water.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double dx = (x + 0.5 - W / 2.0) / (W / 2.0), dy = (y + 0.5 - H / 2.0) / (H / 2.0);
            const double out = std::clamp((std::sqrt(dx * dx + dy * dy) - 0.8) / 0.55, 0.0, 1.0);
            rgb& c = L.col.at(x, y);
            const double grey = (c.r + c.g + c.b) / 3;
            c = mix(c, rgb{grey, grey, grey}, 0.2) * (0.9 * (1.0 - 0.45 * out));
        }
    std::vector<unsigned char> out = L.col.planar();
    // A leaf pixel must never be pure black, or the overlay would treat it as a hole.
    for (int i = 0; i < W * H; ++i)
        if (L.mask[i] && out[i] == 0 && out[64000 + i] == 0 && out[128000 + i] == 0) out[64000 + i] = 1;
    return out;
}

std::vector<unsigned char> make_foglie_mask() { return paint_leaves().mask; }

// The pond bed is rendered (tools/art/sfondo.pov): only its planes are laid out here.
std::vector<unsigned char> make_sfondo() { return render_planar("sfondo", W, H); }
