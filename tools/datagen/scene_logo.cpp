// The spinning logo: a bold "Q" made of a ring with a rounded, bevelled profile and a
// slanted tail, so that its normals sweep the whole environment map and the plasma
// shimmers over it. In the final pose (90, 180, 0) model x is screen right, model z is
// screen up and model +y faces the camera; sized for the camera 1630 units away.
#include <cmath>

#include "datagen.h"
#include "mesh_build.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// Profile of the ring's cross-section: a superellipse, flat-ish front and back with
// round edges, which keeps a broad face and a bright bevel.
vec3 profile(double a, double half_w, double half_d) {
    const double c = std::cos(a), s = std::sin(a);
    const double e = 0.6;   // exponent below 1 squares the shape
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

}  // namespace

scene_files make_logo_scene() {
    mesh_builder b;
    constexpr int NA = 72, NP = 16;   // around the ring, around the profile
    constexpr double R = 360, HW = 95, HD = 85;
    int ring[NA][NP];
    for (int i = 0; i < NA; ++i) {
        const double th = 2 * pi * i / NA;
        for (int k = 0; k < NP; ++k) {
            const vec3 p = profile(2 * pi * k / NP, HW, HD);
            const double rr = R + p.x;
            // Ring in the x-z plane, depth along y.
            ring[i][k] = b.vertex({rr * std::cos(th), p.y, rr * std::sin(th) * 1.08});
        }
    }
    for (int i = 0; i < NA; ++i)
        for (int k = 0; k < NP; ++k) {
            const int i1 = (i + 1) % NA, k1 = (k + 1) % NP;
            const double th = 2 * pi * (i + 0.5) / NA;
            // Outward from the tube's own centre line at this point.
            const vec3 core{R * std::cos(th), 0, R * std::sin(th) * 1.08};
            b.tri_from(ring[i][k], ring[i1][k], ring[i1][k1], 0, 0, 0, core);
            b.tri_from(ring[i][k], ring[i1][k1], ring[i][k1], 0, 0, 0, core);
        }
    // Tail: a tapered bar of the same profile growing out of the ring's lower right,
    // its root flared so that it merges into the ring instead of crossing it.
    constexpr int NT = 8;
    const double root = -pi / 4;
    const vec3 on_ring{R * std::cos(root), 0, R * std::sin(root) * 1.08}, to{560, 0, -560};
    const vec3 dir = (to - on_ring) * (1.0 / std::sqrt(dot(to - on_ring, to - on_ring)));
    const vec3 from = on_ring - dir * 60.0;   // the root and its cap stay inside the ring
    const vec3 side{-dir.z, 0, dir.x};   // in the x-z plane, across the bar
    int tail[NT + 1][NP];
    for (int j = 0; j <= NT; ++j) {
        const double t = j / double(NT);
        const double w = 0.95 - 0.3 * t + 0.22 * std::exp(-6.0 * t);
        const vec3 c = from + (to - from) * t;
        for (int k = 0; k < NP; ++k) {
            const vec3 p = profile(2 * pi * k / NP, HW * w, HD * w);
            tail[j][k] = b.vertex(c + side * p.x + vec3{0, p.y, 0});
        }
    }
    for (int j = 0; j < NT; ++j)
        for (int k = 0; k < NP; ++k) {
            const int k1 = (k + 1) % NP;
            const vec3 core = from + (to - from) * ((j + 0.5) / NT);
            b.tri_from(tail[j][k], tail[j + 1][k], tail[j + 1][k1], 0, 0, 0, core);
            b.tri_from(tail[j][k], tail[j + 1][k1], tail[j][k1], 0, 0, 0, core);
        }
    // Caps at both ends of the tail.
    for (int end = 0; end < 2; ++end) {
        const int j = end == 0 ? 0 : NT;
        const vec3 c = end == 0 ? from : to;
        const int centre = b.vertex(c + dir * (end == 0 ? -20.0 : 20.0));
        for (int k = 0; k < NP; ++k)
            b.tri(centre, tail[j][k], tail[j][(k + 1) % NP], 0, 0, 0, end == 0 ? dir * -1.0 : dir);
    }
    dat_mesh m = b.finish();
    m.uvs.clear();
    m.uv_triangles.clear();

    dat_writer w;
    w.mesh("LOGO", m);
    w.envmap("LOGO.ENV", preview_env());
    scene_files out;
    out.dat = w.bytes();
    out.os =
        "; the logo: environment mapped, the scene feeds it the plasma\n"
        "OBJECT LOGO\n"
        "LOGO.RPT\n"
        "LOGO.RTR\n"
        "LOGO.ENV\n"
        "*ENVMAP\n"
        "END\n";
    return out;
}
