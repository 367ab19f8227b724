// The boat that sails over the water: a small wooden sailing boat, seen from above.
// Model axes as the scene turns it (x near 270, z near 180): +y is up out of the water
// toward the camera, +z is the bow, x runs across the beam. Its wake vertex, the one
// 80 per cent of the way through the vertex list, is the bottom of the transom.
#include <algorithm>
#include <cmath>

#include "datagen.h"
#include "mesh_build.h"
#include "renders.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int T = 256;   // texture atlas size

// Atlas, rendered with its light baked in (tools/art/boat.pov): hull planks in rows
// 0..127, deck in 0..127 x 128..255, cabin 128..255 x 128..191, sail 128..255 x
// 192..255.
dat_image boat_texture() {
    dat_image img;
    img.width = img.height = T;
    img.rgb = read_render("boat", T, T);
    return img;
}

}  // namespace

scene_files make_boat_scene() {
    mesh_builder b;
    constexpr int S = 14;      // stations from stern (0) to bow (S)
    constexpr int P = 9;       // points per section, port gunwale .. keel .. starboard gunwale
    constexpr double L = 2400, B = 420, G = 150, D = 380;
    int idx[S + 1][P];
    for (int i = 0; i <= S; ++i) {
        const double t = i / double(S);
        const double z = -L / 2 + L * t;
        double half = B * (0.78 + 0.22 * std::sin(pi * std::min(t, 0.7) / 1.4));
        if (t > 0.6) half *= std::cos((t - 0.6) / 0.4 * pi / 2);
        const double depth = D * (0.7 + 0.3 * std::sin(pi * t)) ;
        const double sheer = G + 90 * std::pow(t, 3);   // the bow rises
        for (int k = 0; k < P; ++k) {
            const double ph = pi * k / (P - 1);
            idx[i][k] = b.vertex({half * std::cos(ph), sheer - depth * std::sin(ph), z});
        }
    }
    const vec3 inside{0, 0, 0};
    for (int i = 0; i < S; ++i)
        for (int k = 0; k < P - 1; ++k) {
            const double u0 = 8 + 240.0 * i / S, u1 = 8 + 240.0 * (i + 1) / S;
            const double v0 = 2 + 124.0 * std::abs(k - 4) / 4.0, v1 = 2 + 124.0 * std::abs(k + 1 - 4) / 4.0;
            const int t00 = b.uv(u0, v0, T), t10 = b.uv(u1, v0, T), t01 = b.uv(u0, v1, T), t11 = b.uv(u1, v1, T);
            b.tri_from(idx[i][k], idx[i + 1][k], idx[i + 1][k + 1], t00, t10, t11, inside);
            b.tri_from(idx[i][k], idx[i + 1][k + 1], idx[i][k + 1], t00, t11, t01, inside);
        }
    // Deck: from gunwale to gunwale, facing up.
    for (int i = 0; i < S; ++i) {
        const double v0 = 130 + 124.0 * i / S, v1 = 130 + 124.0 * (i + 1) / S;
        const int a = idx[i][0], c = idx[i][P - 1], a1 = idx[i + 1][0], c1 = idx[i + 1][P - 1];
        const int ta = b.uv(4, v0, T), tc = b.uv(124, v0, T), ta1 = b.uv(4, v1, T), tc1 = b.uv(124, v1, T);
        b.tri(a, a1, c1, ta, ta1, tc1, {0, 1, 0});
        b.tri(a, c1, c, ta, tc1, tc, {0, 1, 0});
    }
    // Transom: a fan from the centre of the stern section, facing aft.
    const int tc = b.vertex({0, G - 120, -L / 2});
    for (int k = 0; k < P - 1; ++k) {
        const int t0 = b.uv(20, 40, T), t1 = b.uv(40, 80, T), t2 = b.uv(60, 40, T);
        b.tri(tc, idx[0][k], idx[0][k + 1], t0, t1, t2, {0, 0, -1});
    }
    // Cabin: walls and a roof a little wider than them.
    auto box = [&](vec3 lo, vec3 hi, double roof_overhang) {
        const vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z},
                           {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
        int v[8];
        for (int i = 0; i < 8; ++i) v[i] = b.vertex(c[i]);
        const vec3 mid = (lo + hi) * 0.5;
        const int w0 = b.uv(130, 136, T), w1 = b.uv(190, 136, T), w2 = b.uv(190, 166, T), w3 = b.uv(130, 166, T);
        const int faces[4][4] = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
        for (const auto& f : faces) {
            b.tri_from(v[f[0]], v[f[1]], v[f[2]], w3, w2, w1, mid);
            b.tri_from(v[f[0]], v[f[2]], v[f[3]], w3, w1, w0, mid);
        }
        const double o = roof_overhang;
        int r[4];
        r[0] = b.vertex({lo.x - o, hi.y, lo.z - o});
        r[1] = b.vertex({hi.x + o, hi.y, lo.z - o});
        r[2] = b.vertex({hi.x + o, hi.y, hi.z + o});
        r[3] = b.vertex({lo.x - o, hi.y, hi.z + o});
        const int ridge = b.vertex({mid.x, hi.y + 90, mid.z});
        const int q0 = b.uv(196, 132, T), q1 = b.uv(252, 132, T), q2 = b.uv(224, 188, T);
        for (int k = 0; k < 4; ++k) b.tri_from(r[k], r[(k + 1) % 4], ridge, q0, q1, q2, {mid.x, hi.y - 50, mid.z});
    };
    box({-250, G, -820}, {250, G + 230, -260}, 40);
    // Mast and a sail heeled to starboard, its boom swung out, so it reads from above.
    const double heel = 0.45, swing = 0.5;
    auto sail_point = [&](double up, double aft) {
        // Sail plane: mast foot at z = +380; aft runs along the boom.
        vec3 p{std::sin(swing) * aft, up, 380 - std::cos(swing) * aft};
        const double belly = 120 * std::sin(pi * std::min(1.0, aft / 1000.0)) * (1 - up / 1500.0);
        p.x += belly;
        // Heel about the boat's long axis.
        return vec3{p.x * std::cos(heel) + (p.y - G) * std::sin(heel), G + (p.y - G) * std::cos(heel) - p.x * std::sin(heel), p.z};
    };
    constexpr int SR = 4, SC = 4;   // sail grid: rows up the mast, columns along the boom
    int sv[SR + 1][SC + 1], st[SR + 1][SC + 1];
    for (int r = 0; r <= SR; ++r)
        for (int c = 0; c <= SC; ++c) {
            const double up = G + 60 + 1400.0 * r / SR;
            const double aft = 1000.0 * c / SC * (1.0 - r / double(SR));   // triangle: narrows to the head
            sv[r][c] = b.vertex(sail_point(up, aft));
            st[r][c] = b.uv(130 + 124.0 * c / SC, 254 - 60.0 * r / SR, T);
        }
    for (int r = 0; r < SR; ++r)
        for (int c = 0; c < SC; ++c) {
            b.tri(sv[r][c], sv[r][c + 1], sv[r + 1][c + 1], st[r][c], st[r][c + 1], st[r + 1][c + 1], {0, 1, 0});
            b.tri(sv[r][c], sv[r + 1][c + 1], sv[r + 1][c], st[r][c], st[r + 1][c + 1], st[r + 1][c], {0, 1, 0});
        }
    // The wake leaves from the bottom of the transom: put that vertex where the scene
    // looks for it.
    const int stern = idx[0][P / 2];
    b.swap_vertices(stern, (8 * b.vertex_count()) / 10);

    // Modelled at a convenient size, then scaled to some 75 pixels long at the scene's
    // camera distance.
    for (int i = 0; i < b.vertex_count(); ++i) b.position(i) = b.position(i) * 1.5;

    dat_writer w;
    w.mesh("BARCA", b.finish());
    w.texture("BARCA.TEX", boat_texture());
    scene_files out;
    out.dat = w.bytes();
    out.os =
        "; the boat of the water scene\n"
        "OBJECT BARCA\n"
        "BARCA.RPT\n"
        "BARCA.RTR\n"
        "BARCA.RVX\n"
        "BARCA.RTX\n"
        "BARCA.TEX\n"
        "*TEXTURE\n"
        "END\n";
    return out;
}
