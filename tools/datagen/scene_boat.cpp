// The boat that sails over the water: a small wooden sloop, seen from above. Model axes
// as the scene turns it (x near 270, z near 180): +y is up out of the water toward the
// camera, +z is the bow, x runs across the beam. Its wake vertex, the one 80 per cent of
// the way through the vertex list, is the bottom of the transom.
#include <cmath>

#include "datagen.h"
#include "mesh_build.h"
#include "renders.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int T = 256;   // texture atlas size

// Atlas, rendered with its light baked in (tools/art/boat.pov): hull planks in rows
// 0..127 (a white top strake, which the bulwark also takes, a navy wale, red planking
// from row 22, dark antifouling from row 88), deck in 0..127 x 128..255, cabin walls
// in 128..191 x 128..159, spars in 128..191 x 160..191, roof in 192..255 x 128..191,
// sail cloth in 128..255 x 192..255.
dat_image boat_texture() {
    dat_image img;
    img.width = img.height = T;
    img.rgb = read_render("boat", T, T);
    return img;
}

// Hull lines: length, greatest half-beam, freeboard at the gunwale and depth below it.
constexpr double L = 2400, B = 440, G = 150, D = 360;
constexpr int S = 20;   // stations from stern (0) to bow (S)
constexpr int P = 11;   // points per section, port gunwale .. keel .. starboard gunwale

double half_beam(double t) {
    // Full aft to a broad transom, widest a little behind the middle, fine at the bow.
    if (t < 0.42) return B * (0.80 + 0.20 * std::sin(pi / 2 * t / 0.42));
    return B * std::cos(pi / 2 * std::pow((t - 0.42) / 0.58, 1.5)) + 2;
}
double sheer(double t) { return G + 120 * std::pow(t, 3); }   // the bow rises

// Texel coordinates of the deck for a point at station t, fraction `across` from port
// (0) to starboard (1): the atlas's deck runs across its columns and along its rows.
double deck_u(double across) { return 4 + 120 * across; }
double deck_v(double t) { return 130 + 124 * t; }

}  // namespace

scene_files make_boat_scene() {
    mesh_builder b;
    int idx[S + 1][P];
    for (int i = 0; i <= S; ++i) {
        const double t = i / double(S);
        const double z = -L / 2 + L * t;
        const double half = half_beam(t);
        const double depth = D * (0.72 + 0.28 * std::sin(pi * t));
        for (int k = 0; k < P; ++k) {
            const double ph = pi * k / (P - 1);
            // Full, round-bilged sections.
            const double s = std::sin(ph);
            idx[i][k] = b.vertex({half * std::cos(ph), sheer(t) - depth * std::pow(s, 0.7), z});
        }
    }
    const vec3 inside{0, 0, 0};
    // Planking: strakes from the gunwale (atlas row 12, under the white strake) down to
    // the keel (row 126).
    for (int i = 0; i < S; ++i)
        for (int k = 0; k < P - 1; ++k) {
            const double u0 = 6 + 244.0 * i / S, u1 = 6 + 244.0 * (i + 1) / S;
            const double mid = (P - 1) / 2.0;
            const double v0 = 12 + 114.0 * (1 - std::abs(k - mid) / mid), v1 = 12 + 114.0 * (1 - std::abs(k + 1 - mid) / mid);
            const int t00 = b.uv(u0, v0, T), t10 = b.uv(u1, v0, T), t01 = b.uv(u0, v1, T), t11 = b.uv(u1, v1, T);
            b.tri_from(idx[i][k], idx[i + 1][k], idx[i + 1][k + 1], t00, t10, t11, inside);
            b.tri_from(idx[i][k], idx[i + 1][k + 1], idx[i][k + 1], t00, t11, t01, inside);
        }
    // Deck, facing up.
    for (int i = 0; i < S; ++i) {
        const double t0 = i / double(S), t1 = (i + 1) / double(S);
        const int a = idx[i][0], c = idx[i][P - 1], a1 = idx[i + 1][0], c1 = idx[i + 1][P - 1];
        const int ta = b.uv(deck_u(0), deck_v(t0), T), tc = b.uv(deck_u(1), deck_v(t0), T);
        const int ta1 = b.uv(deck_u(0), deck_v(t1), T), tc1 = b.uv(deck_u(1), deck_v(t1), T);
        b.tri(a, a1, c1, ta, ta1, tc1, {0, 1, 0});
        b.tri(a, c1, c, ta, tc1, tc, {0, 1, 0});
    }
    // A low white bulwark along both gunwales, leaning out: from above it outlines the
    // deck with the hull's top strake.
    for (int side = 0; side < 2; ++side) {
        const int k = side == 0 ? 0 : P - 1;
        const double out = side == 0 ? 1 : -1;
        int prev_low = -1, prev_high = -1;
        for (int i = 0; i <= S; ++i) {
            const int low = idx[i][k];
            const vec3 p = b.position(low);
            // No lean at the stem, where the two rails meet.
            const double lean = half_beam(i / double(S)) > 20 ? 20 : 0;
            const int high = b.vertex({p.x + out * lean, p.y + 60, p.z});
            if (i > 0) {
                const double u0 = 6 + 244.0 * (i - 1) / S, u1 = 6 + 244.0 * i / S;
                const int t0 = b.uv(u0, 10, T), t1 = b.uv(u1, 10, T), t2 = b.uv(u1, 1, T), t3 = b.uv(u0, 1, T);
                const vec3 outward{out, 0, 0};
                b.tri(prev_low, low, high, t0, t1, t2, outward);
                b.tri(prev_low, high, prev_high, t0, t2, t3, outward);
            }
            prev_low = low;
            prev_high = high;
        }
    }
    // Transom: a fan from the centre of the stern section, facing aft.
    const int tc = b.vertex({0, G - 130, -L / 2});
    for (int k = 0; k < P - 1; ++k) {
        const int t0 = b.uv(20, 60, T), t1 = b.uv(40, 90, T), t2 = b.uv(60, 60, T);
        b.tri(tc, idx[0][k], idx[0][k + 1], t0, t1, t2, {0, 0, -1});
    }
    // Cabin trunk over the middle of the boat: walls leaning in from the deck, a cambered
    // roof (its atlas region shaded across the camber), and flat ends.
    {
        constexpr double z0 = -640, z1 = 60, base = 250, top = 205, wall = 175, camber = 55;
        constexpr int C = 6;   // roof segments across
        const double y0 = G + 10;
        int lw[2][2], rw[C + 1][2];
        for (int e = 0; e < 2; ++e) {
            const double z = e == 0 ? z0 : z1;
            lw[0][e] = b.vertex({-base, y0, z});
            lw[1][e] = b.vertex({base, y0, z});
            for (int c = 0; c <= C; ++c) {
                const double s = -1 + 2.0 * c / C;
                rw[c][e] = b.vertex({top * s, y0 + wall + camber * (1 - s * s), z});
            }
        }
        const vec3 mid{0, y0 + wall / 2, (z0 + z1) / 2};
        // Side walls: atlas wall strip, portholes along it.
        for (int side = 0; side < 2; ++side) {
            const int lo0 = lw[side][0], lo1 = lw[side][1], hi0 = rw[side ? C : 0][0], hi1 = rw[side ? C : 0][1];
            const int t0 = b.uv(130, 158, T), t1 = b.uv(190, 158, T), t2 = b.uv(190, 130, T), t3 = b.uv(130, 130, T);
            b.tri_from(lo0, lo1, hi1, t0, t1, t2, mid);
            b.tri_from(lo0, hi1, hi0, t0, t2, t3, mid);
        }
        for (int c = 0; c < C; ++c) {
            const double u0 = 194 + 60.0 * c / C, u1 = 194 + 60.0 * (c + 1) / C;
            const int t00 = b.uv(u0, 130, T), t10 = b.uv(u1, 130, T), t01 = b.uv(u0, 189, T), t11 = b.uv(u1, 189, T);
            b.tri_from(rw[c][0], rw[c + 1][0], rw[c + 1][1], t00, t10, t11, {mid.x, mid.y - 400, mid.z});
            b.tri_from(rw[c][0], rw[c + 1][1], rw[c][1], t00, t11, t01, {mid.x, mid.y - 400, mid.z});
        }
        // Ends: each a fan from its lower middle.
        for (int e = 0; e < 2; ++e) {
            const double z = e == 0 ? z0 : z1;
            const int centre = b.vertex({0, y0, z});
            const vec3 outward{0, 0, e == 0 ? -1.0 : 1.0};
            const int tl = b.uv(160, 158, T);
            b.tri(centre, lw[0][e], rw[0][e], tl, b.uv(132, 158, T), b.uv(132, 132, T), outward);
            for (int c = 0; c < C; ++c)
                b.tri(centre, rw[c][e], rw[c + 1][e], tl, b.uv(132 + 56.0 * c / C, 132, T),
                      b.uv(132 + 56.0 * (c + 1) / C, 132, T), outward);
            b.tri(centre, rw[C][e], lw[1][e], tl, b.uv(188, 132, T), b.uv(188, 158, T), outward);
        }
    }
    // The rig, heeled to starboard about the boat's long axis at deck height so that it
    // reads from above: a mast just forward of the cabin, the mainsail bellied between
    // the mast and a boom swung out over the quarter, and a jib to the stem.
    const double heel = 0.5, swing = 0.45;
    constexpr double mast_z = 200, mast_top = 1750, boom_len = 1150, boom_y = G + 260;
    auto heeled = [&](vec3 p) {
        return vec3{p.x * std::cos(heel) + (p.y - G) * std::sin(heel), G + (p.y - G) * std::cos(heel) - p.x * std::sin(heel), p.z};
    };
    // A thin square spar from `a` to `b`, in the atlas's spar strip.
    auto spar = [&](vec3 a, vec3 c, double r) {
        const vec3 axis = c - a;
        const vec3 side = std::abs(axis.y) > std::abs(axis.z) ? vec3{1, 0, 0} : vec3{0, 1, 0};
        vec3 n1 = cross(axis, side);
        n1 = n1 * (r / std::sqrt(dot(n1, n1)));
        vec3 n2 = cross(axis, n1);
        n2 = n2 * (r / std::sqrt(dot(n2, n2)));
        int lo[4], hi[4];
        const vec3 off[4] = {n1, n2, n1 * -1, n2 * -1};
        for (int k = 0; k < 4; ++k) {
            lo[k] = b.vertex(heeled(a + off[k]));
            hi[k] = b.vertex(heeled(c + off[k]));
        }
        const vec3 centre = heeled((a + c) * 0.5);
        for (int k = 0; k < 4; ++k) {
            const int k1 = (k + 1) % 4;
            const double u0 = 129 + 16.0 * k, u1 = 143 + 16.0 * k;
            const int t0 = b.uv(u0, 189, T), t1 = b.uv(u1, 189, T), t2 = b.uv(u1, 162, T), t3 = b.uv(u0, 162, T);
            b.tri_from(lo[k], lo[k1], hi[k1], t0, t1, t2, centre);
            b.tri_from(lo[k], hi[k1], hi[k], t0, t2, t3, centre);
        }
    };
    spar({0, G + 20, mast_z}, {0, G + mast_top, mast_z}, 26);
    const vec3 boom_end{std::sin(swing) * boom_len, boom_y, mast_z - std::cos(swing) * boom_len};
    spar({0, boom_y, mast_z}, boom_end, 20);
    // Mainsail: rows up the mast, columns along the boom; it narrows to the head.
    constexpr int SR = 6, SC = 5;
    int sv[SR + 1][SC + 1], st[SR + 1][SC + 1];
    for (int r = 0; r <= SR; ++r)
        for (int c = 0; c <= SC; ++c) {
            const double up = r / double(SR), along = c / double(SC);
            const double y = boom_y + 30 + (mast_top - 60 - (boom_y - G) - 30) * up;
            const double reach = boom_len * (1.0 - up) * along;
            vec3 p{std::sin(swing) * reach, y, mast_z - std::cos(swing) * reach};
            // Belly: deepest a third of the way aft, less toward the head.
            const double belly = 130 * std::sin(pi * along) * (1 - 0.8 * up) * (1.0 - up * 0.3);
            p.x += belly * std::cos(swing);
            p.z += belly * std::sin(swing);
            sv[r][c] = b.vertex(heeled(p));
            st[r][c] = b.uv(130 + 124.0 * along, 254 - 60.0 * up, T);
        }
    for (int r = 0; r < SR; ++r)
        for (int c = 0; c < SC; ++c) {
            b.tri(sv[r][c], sv[r][c + 1], sv[r + 1][c + 1], st[r][c], st[r][c + 1], st[r + 1][c + 1], {0, 1, 0});
            b.tri(sv[r][c], sv[r + 1][c + 1], sv[r + 1][c], st[r][c], st[r + 1][c + 1], st[r + 1][c], {0, 1, 0});
        }
    // Jib: from the stem to high on the mast, its clew sheeted out to the same side.
    {
        constexpr int JR = 4, JC = 3;
        const vec3 tack{0, sheer(1.0) + 20, L / 2 - 40}, head{0, G + mast_top * 0.82, mast_z + 30};
        const vec3 clew{330, G + 200, mast_z - 250};
        int jv[JR + 1][JC + 1], jt[JR + 1][JC + 1];
        for (int r = 0; r <= JR; ++r)
            for (int c = 0; c <= JC; ++c) {
                const double up = r / double(JR), across = c / double(JC), along = across * (1.0 - up);
                // Luff from tack to head; the sail fills toward the clew.
                const vec3 luff = tack + (head - tack) * up;
                vec3 p = luff + (clew - tack) * along;
                p.x += 90 * std::sin(pi * across) * (1 - up);
                jv[r][c] = b.vertex(heeled(p));
                jt[r][c] = b.uv(254 - 124.0 * c / JC, 254 - 60.0 * up, T);
            }
        for (int r = 0; r < JR; ++r)
            for (int c = 0; c < JC; ++c) {
                b.tri(jv[r][c], jv[r][c + 1], jv[r + 1][c + 1], jt[r][c], jt[r][c + 1], jt[r + 1][c + 1], {0, 1, 0});
                b.tri(jv[r][c], jv[r + 1][c + 1], jv[r + 1][c], jt[r][c], jt[r + 1][c + 1], jt[r + 1][c], {0, 1, 0});
            }
    }
    // The wake leaves from the bottom of the transom: put that vertex where the scene
    // looks for it.
    const int stern = idx[0][P / 2];
    b.swap_vertices(stern, (8 * b.vertex_count()) / 10);

    // Modelled at a convenient size, then scaled to some 115 pixels long at the scene's
    // camera distance.
    for (int i = 0; i < b.vertex_count(); ++i) b.position(i) = b.position(i) * 2.3;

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
