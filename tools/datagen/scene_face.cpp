// The morphing heads: one parametric head mesh (a latitude-longitude grid) deformed
// eight ways, every face with the same vertices in the same order, plus a ninth record
// for the shown head that the morph overwrites. Model axes as the scene turns it
// (x near 90, y near 180, z near 180): the face looks along -y, +z is up.
#include <algorithm>
#include <cmath>

#include "datagen.h"
#include "mesh_build.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int NL = 40;    // longitudes
constexpr int NB = 29;    // latitude rings between the poles
constexpr int T = 256;    // texture size

struct face_shape {
    double width, depth, height;   // ellipsoid half-axes
    double nose, nose_len, chin, cheeks, brow, jaw, smile, ears, cranium, eyes, mouth_open;
};

// Eight clearly different faces: neutral, long-nosed, round and merry, alien, brute,
// elf, astonished, gaunt.
const face_shape shapes[8] = {
    // width depth height | nose nose_len chin cheeks brow jaw smile ears cranium eyes mouth_open
    {400, 470, 600, 0.16, 0.16, 0.06, 0.04, 0.05, 1.00, 0.00, 0.03, 1.00, 0.05, 0.00},
    {350, 490, 670, 0.45, 0.30, 0.22, 0.00, 0.06, 0.85, -0.04, 0.03, 1.00, 0.06, 0.00},
    {490, 480, 520, 0.12, 0.10, 0.02, 0.22, 0.03, 1.20, 0.14, 0.04, 0.95, 0.03, 0.00},
    {370, 430, 690, 0.02, 0.05, 0.10, -0.06, 0.00, 0.55, 0.00, 0.00, 1.40, 0.20, 0.00},
    {510, 510, 570, 0.22, 0.14, 0.12, 0.06, 0.18, 1.35, -0.03, 0.06, 0.82, 0.04, 0.00},
    {330, 450, 650, 0.14, 0.18, 0.18, 0.12, 0.04, 0.70, 0.06, 0.30, 1.05, 0.05, 0.00},
    {385, 470, 710, 0.16, 0.15, 0.02, 0.02, 0.13, 0.95, 0.00, 0.03, 1.08, 0.10, 0.18},
    {340, 430, 640, 0.32, 0.30, 0.14, -0.14, 0.09, 0.85, -0.06, 0.04, 1.00, 0.12, 0.00},
};

double bump(double a, double b, double ca, double cb, double wa, double wb) {
    const double da = (a - ca) / wa, db = (b - cb) / wb;
    return std::exp(-(da * da + db * db));
}

// a: longitude, 0 at the front, -pi..pi; b: latitude, +pi/2 at the crown.
vec3 head_point(const face_shape& s, double a, double b) {
    const double front = std::max(0.0, std::cos(a));
    double k = 1.0;
    k += s.nose * bump(a, b, 0, -0.12, 0.11, 0.17) * (1.0 + s.nose_len * 4 * bump(a, b, 0, -0.2, 0.08, 0.08));
    k += s.brow * bump(std::abs(a), b, 0.35, 0.2, 0.3, 0.06);
    k -= s.eyes * bump(std::abs(a), b, 0.36, 0.07, 0.14, 0.08);
    k += s.cheeks * bump(std::abs(a), b, 0.55, -0.22, 0.22, 0.15);
    k += 0.05 * bump(a, b, 0, -0.42, 0.2, 0.05) - s.mouth_open * bump(a, b, 0, -0.42, 0.12, 0.06);
    k += s.smile * bump(std::abs(a), b, 0.26, -0.38, 0.07, 0.05);
    k += s.chin * bump(a, b, 0, -0.68, 0.2, 0.1);
    k += s.ears * bump(std::abs(a), b, pi / 2, 0.0, 0.09, 0.18) * (1.0 + 2.0 * bump(std::abs(a), b, pi / 2, 0.2, 0.06, 0.06));
    // Jaw width below the cheekbones; crown height above the brow.
    double wx = s.width, wz = s.height;
    if (b < -0.2) wx *= 1.0 + (s.jaw - 1.0) * std::min(1.0, (-0.2 - b) * 2.0);
    if (b > 0.25) wz *= 1.0 + (s.cranium - 1.0) * std::min(1.0, (b - 0.25) * 1.5);
    // A slightly flatter face and a fuller back of the head.
    const double depth = s.depth * (1.0 - 0.12 * front * front);
    const double cb = std::cos(b), sb = std::sin(b);
    return {-std::sin(a) * cb * wx * k, -std::cos(a) * cb * depth * k, sb * wz * k};
}

// Texture in (longitude, latitude) space: u = (a + pi) / 2pi, v = (pi/2 - b) / pi.
canvas face_texture() {
    canvas c(T, T);
    auto to_ab = [](int x, int y, double& a, double& b) {
        a = (x + 0.5) / T * 2 * pi - pi;
        b = pi / 2 - (y + 0.5) / T * pi;
    };
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) {
            double a, b;
            to_ab(x, y, a, b);
            const double aa = std::abs(a);
            rgb skin{118, 84, 68};
            skin = skin * (0.95 + 0.1 * tile_noise(x / 3.0, y / 3.0, 86, 811));
            skin = skin + rgb{30, 0, 0} * bump(aa, b, 0.55, -0.2, 0.18, 0.12);   // blush
            rgb col = skin;
            // Hair over the crown and the back of the head, with strands.
            const double hairline = 0.42 - (aa > 1.3 ? 0.55 * std::min(1.0, (aa - 1.3) * 1.5) : 0.0);
            if (b > hairline + 0.03 * std::sin(a * 14)) {
                const double strand = 0.8 + 0.3 * std::sin(a * 60 + b * 8 + 3 * tile_noise(x / 4.0, y / 4.0, 64, 812));
                col = rgb{58, 30, 12} * strand;
            }
            // Eyebrows.
            if (std::abs(b - 0.21 + 0.05 * (aa - 0.36) * (aa - 0.36) * 10) < 0.025 && aa > 0.16 && aa < 0.56) col = rgb{55, 35, 25};
            // Eyes: white, iris, pupil, dark lid line.
            const double ex = (aa - 0.36) / 0.12, ey = (b - 0.07) / 0.045;
            const double e = ex * ex + ey * ey;
            if (e < 1.0) {
                col = rgb{215, 210, 205};
                const double ir = (aa - 0.36) * (aa - 0.36) / 0.0016 + (b - 0.07) * (b - 0.07) / 0.0016;
                if (ir < 1.0) col = ir < 0.35 ? rgb{10, 10, 12} : rgb{50, 110, 90};
            } else if (e < 1.35 && b > 0.07) {
                col = rgb{60, 40, 35};
            }
            // Lips.
            const double lx = a / 0.2, ly = (b + 0.42) / 0.05;
            if (lx * lx + ly * ly < 1.0) col = std::abs(b + 0.42) < 0.008 ? rgb{60, 15, 20} : rgb{165, 45, 55};
            c.at(x, y) = col;
        }
    return c;
}

}  // namespace

scene_files make_face_scene() {
    // Topology and texture vertices, shared by every face.
    std::vector<mesh_builder> heads(8);
    std::vector<std::vector<int>> grid(8);
    const vec3 centre{0, 0, 0};
    for (int f = 0; f < 8; ++f) {
        mesh_builder& b = heads[f];
        b.vertex(head_point(shapes[f], 0, pi / 2));                    // crown
        for (int j = 1; j <= NB; ++j)
            for (int i = 0; i < NL; ++i) {
                const double a = -pi + 2 * pi * i / NL, lat = pi / 2 - pi * j / (NB + 1);
                b.vertex(head_point(shapes[f], a, lat));
            }
        b.vertex(head_point(shapes[f], 0, -pi / 2));                   // under the chin
    }
    // Triangles are built on face 0, whose orientation every face shares.
    mesh_builder& b = heads[0];
    auto ring = [](int j, int i) { return 1 + (j - 1) * NL + ((i % NL) + NL) % NL; };
    auto tex = [&](int j, int i) {   // texture vertex; column NL duplicates column 0 at the seam
        return b.uv(static_cast<double>(i) / NL * T, static_cast<double>(j) / (NB + 1) * T, T);
    };
    const int crown = 0, under = 1 + NB * NL;
    for (int i = 0; i < NL; ++i) {
        b.tri_from(crown, ring(1, i), ring(1, i + 1), tex(0, i), tex(1, i), tex(1, i + 1), centre);
        b.tri_from(under, ring(NB, i + 1), ring(NB, i), tex(NB + 1, i), tex(NB, i + 1), tex(NB, i), centre);
    }
    for (int j = 1; j < NB; ++j)
        for (int i = 0; i < NL; ++i) {
            b.tri_from(ring(j, i), ring(j + 1, i), ring(j + 1, i + 1), tex(j, i), tex(j + 1, i), tex(j + 1, i + 1), centre);
            b.tri_from(ring(j, i), ring(j + 1, i + 1), ring(j, i + 1), tex(j, i), tex(j + 1, i + 1), tex(j, i + 1), centre);
        }
    const dat_mesh m0 = b.finish();

    dat_writer w;
    for (int f = 0; f < 8; ++f) w.vertices("FACE" + std::to_string(f) + ".RPT", heads[f].finish().vertices);
    w.vertices("FACE8.RPT", m0.vertices);   // the shown head starts as face 0
    w.triangles("FACE.RTR", m0.triangles);
    w.texture_vertices("FACE.RVX", m0.uvs);
    w.texture_indices("FACE.RTX", m0.uv_triangles);
    w.texture("FACE.TEX", to_dat_image(face_texture()));

    scene_files out;
    out.dat = w.bytes();
    out.os = "; eight key faces, then the head that is shown\n";
    for (int f = 0; f <= 8; ++f)
        out.os += "OBJECT " + std::string(f == 8 ? "HEAD" : "FACE" + std::to_string(f)) + "\n" +
                  "FACE" + std::to_string(f) + ".RPT\n"
                  "FACE.RTR\nFACE.RVX\nFACE.RTX\nFACE.TEX\n*TEXTURE\n*GOURAUD\nEND\n";
    return out;
}
