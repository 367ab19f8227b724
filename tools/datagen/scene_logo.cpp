// The spinning logo: a chrome "Q", a ring of round section with a tail cast in one piece
// with it, so that its normals sweep the environment map and the plasma shimmers over
// it. In the final pose (90, 180, 0) model x is screen right, model z is screen up
// and model +y faces the camera; sized for the camera 1630 units away.
#include <algorithm>
#include <cmath>

#include "datagen.h"
#include "mesh_build.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// Profile of the ring's cross-section, an ellipse (a superellipse, exponent 1). A flat
// front would face the camera as one normal and show one texel of the map, one colour
// that jumps with the plasma; a round one sweeps the map from the light at its middle
// to the dark round its edge, which is what reads as polished metal: a highlight along
// the crest of the tube and dark flanks.
vec3 profile(double a, double half_w, double half_d) {
    const double c = std::cos(a), s = std::sin(a);
    const double e = 1.0;   // below 1 would square the shape
    return {std::copysign(std::pow(std::abs(c), e), c) * half_w, std::copysign(std::pow(std::abs(s), e), s) * half_d, 0};
}

// A circular environment image for viewing the logo on its own; the scene replaces it
// with the live plasma.
dat_image preview_env() {
    canvas c(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const double u = (x - 64) / 64.0, v = (y - 64) / 64.0;
            const double r = std::sqrt(u * u + v * v);
            c.at(x, y) = rgb{120 + 120 * std::sin(u * 4 + 1), 120 + 110 * std::sin(v * 5 + 2), 160 + 90 * std::cos(r * 6)};
        }
    return to_dat_image(c);
}

// The engine adds the environment to the texture around 128, so the texture is the
// metal's own colour under its reflections: the chrome of the closing title, a pale sky
// blue deepening down to a bright horizon at the middle of the "Q", then a dark warm
// ground brightening to cream at the foot, blended without a seam. Where the logo
// mirrors the sun the environment is white and the colour shows as it is meant;
// elsewhere the texture lowers the mirrored pastel plasma, so the metal has darks
// beside its light instead of reading as pastel plastic, most on the faces turned away
// from the front. Columns run from the back of the tube (0) to its front (63), rows
// from the top of the logo (0) to its foot (63).
constexpr int metal_size = 64;
constexpr double metal_top = 500, metal_foot = -600;   // model z of rows 0 and 63

rgb chrome(double t) {   // t: 0 top .. 1 foot
    struct stop {
        double t;
        rgb c;
    };
    static const stop stops[] = {{0.0, {235, 240, 255}}, {0.40, {110, 130, 210}}, {0.50, {255, 210, 150}},
                                 {0.62, {210, 130, 80}}, {1.0, {255, 240, 200}}};
    int k = 0;
    while (k < 3 && t > stops[k + 1].t) ++k;
    return mix(stops[k].c, stops[k + 1].c, std::clamp((t - stops[k].t) / (stops[k + 1].t - stops[k].t), 0.0, 1.0));
}

dat_image metal_base() {
    canvas t(metal_size, metal_size);
    for (int y = 0; y < metal_size; ++y)
        for (int x = 0; x < metal_size; ++x) {
            const double front = 2.0 * (x + 0.5) / metal_size - 1.0;
            const double shade = 112.0 + 30.0 * (1.0 - front);
            t.at(x, y) = chrome((y + 0.5) / metal_size) + rgb{-shade, -shade, -shade};
        }
    return to_dat_image(t);
}

}  // namespace

scene_files make_logo_scene() {
    mesh_builder b;
    // Each vertex has its own texture vertex: its column says how far it faces the
    // front, measured from the centre line of the tube it lies on, its row how high it
    // stands.
    auto vertex = [&](vec3 p, vec3 core) {
        const vec3 out = p - core;
        const double len = std::sqrt(dot(out, out));
        const double front = len > 0 ? out.y / len : 0.0;
        const double height = std::clamp((metal_top - p.z) / (metal_top - metal_foot), 0.0, 1.0);
        b.uv((0.5 + 0.5 * front) * (metal_size - 1) + 0.5, height * (metal_size - 1) + 0.5, metal_size);
        return b.vertex(p);
    };
    constexpr int NA = 64, NP = 16;   // around the ring, around the profile
    constexpr double R = 360, HW = 95, HD = 85, stretch = 1.08;
    // The tail is cast with the ring: it grows out of a hole in the ring's outer face
    // at its lower right (spans IC - HI .. IC + HI around the ring, -HK .. HK around the
    // profile), lofted from the hole's rim, so ring and tail share one closed surface
    // and the joint has no crossing faces for the depth sort to get wrong.
    constexpr int IC = 56, HI = 3, HK = 3;   // IC: the ring's point at -45 degrees
    auto ring_point = [&](int i, int k) {
        const double th = 2 * pi * i / NA;
        const vec3 p = profile(2 * pi * k / NP, HW, HD);
        const double rr = R + p.x;
        // Ring in the x-z plane, depth along y.
        return vec3{rr * std::cos(th), p.y, rr * std::sin(th) * stretch};
    };
    auto in_hole = [&](int i, int k) {   // the quad from (i, k) to (i + 1, k + 1)
        const int di = i - (IC - HI), dk = ((k + HK) % NP + NP) % NP;
        return di >= 0 && di < 2 * HI && dk < 2 * HK;
    };
    int ring[NA][NP];
    for (int i = 0; i < NA; ++i)
        for (int k = 0; k < NP; ++k) {
            const int i0 = (i + NA - 1) % NA, k0 = (k + NP - 1) % NP;
            const bool inside = in_hole(i, k) && in_hole(i0, k) && in_hole(i, k0) && in_hole(i0, k0);
            const double th = 2 * pi * i / NA;
            ring[i][k] = inside ? -1 : vertex(ring_point(i, k), {R * std::cos(th), 0, R * std::sin(th) * stretch});
        }
    for (int i = 0; i < NA; ++i)
        for (int k = 0; k < NP; ++k) {
            if (in_hole(i, k)) continue;
            const int i1 = (i + 1) % NA, k1 = (k + 1) % NP;
            const double th = 2 * pi * (i + 0.5) / NA;
            // Outward from the tube's own centre line at this point.
            const vec3 core{R * std::cos(th), 0, R * std::sin(th) * stretch};
            b.tri_from(ring[i][k], ring[i1][k], ring[i1][k1], ring[i][k], ring[i1][k], ring[i1][k1], core);
            b.tri_from(ring[i][k], ring[i1][k1], ring[i][k1], ring[i][k], ring[i1][k1], ring[i][k1], core);
        }
    // The hole's rim, once round: up the profile, along the ring, down, and back.
    std::vector<int> rim;
    for (int k = -HK; k < HK; ++k) rim.push_back(ring[IC - HI][(k + NP) % NP]);
    for (int i = IC - HI; i < IC + HI; ++i) rim.push_back(ring[i][HK]);
    for (int k = HK; k > -HK; --k) rim.push_back(ring[IC + HI][(k + NP) % NP]);
    for (int i = IC + HI; i > IC - HI; --i) rim.push_back(ring[i][NP - HK]);
    const int NR = static_cast<int>(rim.size());
    // The tail's axis leaves the ring's face at the hole's centre, toward the lower right.
    const vec3 root = ring_point(IC, 0), tip{680, 0, -440};
    const double length = std::sqrt(dot(tip - root, tip - root));
    const vec3 dir = (tip - root) * (1.0 / length);
    const vec3 side{-dir.z, 0, dir.x}, depth{0, 1, 0};
    // Each section blends the rim (drawn out along the axis) into the tail's tapered
    // profile: within the first hundred units the rim's wide rectangle becomes the
    // round bar, a fillet that leaves the ring's face as if cast with it.
    constexpr int NT = 11;   // the last two sections round the end off
    std::vector<std::vector<int>> sections{rim};
    for (int j = 1; j <= NT; ++j) {
        const int cap = j - (NT - 2);   // 1 and 2 for the rounding sections
        const double t = std::pow(std::min(1.0, j / double(NT - 2)), 1.4);
        const double s = cap <= 0 ? length * t : length + (cap == 1 ? 9.0 : 19.0);
        // A stroke rather than a pipe: flatter than the ring, narrowing and then
        // flaring again toward its end.
        const double end = cap <= 0 ? 1.0 : (cap == 1 ? 0.88 : 0.58);
        const double f = 1.0 - std::exp(-s / 45.0);
        const double w_side = (1.1 - 0.6 * t + 0.5 * t * t * t) * end, w_depth = (0.9 - 0.35 * t) * end;
        std::vector<int> ring_j;
        for (int m = 0; m < NR; ++m) {
            const vec3 off = b.position(rim[m]) - root;
            const double along = dot(off, dir);
            const vec3 across = off - dir * along;
            const double a = std::atan2(dot(across, depth) / HD, dot(across, side) / HW);
            const vec3 q = profile(a, HW * w_side, HD * w_depth);
            const vec3 bar = side * q.x + depth * q.y;
            const vec3 p = root + dir * (s + along * (1.0 - f)) + across * (1.0 - f) + bar * f;
            ring_j.push_back(vertex(p, root + dir * dot(p - root, dir)));
        }
        sections.push_back(ring_j);
    }
    for (int j = 0; j < NT; ++j)
        for (int m = 0; m < NR; ++m) {
            const int m1 = (m + 1) % NR;
            const int q[4] = {sections[j][m], sections[j + 1][m], sections[j + 1][m1], sections[j][m1]};
            // Outward from the axis, at the quad's own place along it.
            const vec3 mid = (b.position(q[0]) + b.position(q[2])) * 0.5;
            const vec3 core = root + dir * dot(mid - root, dir);
            b.tri_from(q[0], q[1], q[2], q[0], q[1], q[2], core);
            b.tri_from(q[0], q[2], q[3], q[0], q[2], q[3], core);
        }
    // A dome closes the rounded end.
    const int end = vertex(tip + dir * 25.0, tip);
    for (int m = 0; m < NR; ++m) {
        const int m0 = sections[NT][m], m1 = sections[NT][(m + 1) % NR];
        b.tri(end, m0, m1, end, m0, m1, dir);
    }
    dat_mesh m = b.finish();

    dat_writer w;
    w.mesh("LOGO", m);
    w.envmap("LOGO.ENV", preview_env());
    w.texture("LOGO.TEX", metal_base());
    scene_files out;
    out.dat = w.bytes();
    out.os =
        "; the logo: its metal's tone, environment mapped with the plasma the scene feeds it\n"
        "OBJECT LOGO\n"
        "LOGO.RPT\n"
        "LOGO.RTR\n"
        "LOGO.RVX\n"
        "LOGO.RTX\n"
        "LOGO.TEX\n"
        "LOGO.ENV\n"
        "*TEXTURE\n"
        "*ENVMAP\n"
        "END\n";
    return out;
}
