// The morphing heads: eight people on one mesh (every face with the same vertices in
// the same order, as the morph needs), plus a ninth record for the shown head that the
// morph overwrites. Model axes as the scene turns it (x near 90, y near 180, z near
// 180): the face looks along -y, +z is up.
//
// The mesh is a latitude-longitude grid whose rings are grouped in bands, from the
// crown down: dark hair, bald scalp, fair hair, forehead, brows and eyes, nose, upper
// lip, moustache, mouth, chin, beard, neck. One texture serves all eight faces, painted
// band by band; what a face shows of it makes the person. A band a face does not want
// (the fair hair of a dark-haired man, the beard of a woman, the hair of a bald head)
// is given no height at all: its rings coincide and its triangles have no area.
// The first and last ring of every band lie on the band's borders, so the strips
// between bands have no area either and each band's texture rows cover exactly its
// own part of the head. Positions are one continuous function of latitude and
// longitude, so nothing tears where bands meet.
#include <algorithm>
#include <cmath>
#include <string>

#include "datagen.h"
#include "mesh_build.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int NL = 33;    // longitudes, denser over the face than at the back
constexpr int T = 256;    // texture size

enum band { hair_dark, bald_top, hair_fair, forehead, eyes, nose, lip, moustache, mouth, chin, beard, neck, band_count };
constexpr int band_rings[band_count] = {4, 4, 4, 3, 5, 4, 2, 2, 3, 3, 3, 2};
constexpr int NR = [] {
    int n = 0;
    for (int r : band_rings) n += r;
    return n;
}();   // rings between the poles

int first_ring(int b) {   // rings are numbered from 1 (0 is the crown pole)
    int r = 1;
    for (int k = 0; k < b; ++k) r += band_rings[k];
    return r;
}

// Longitude of grid column i (0..NL, NL repeating 0): twice as dense at the front as at
// the back, 0 at the front, -pi..pi.
double longitude(double i) {
    const double x = 2.0 * i / NL - 1.0;
    return pi * (0.5 * x + 0.5 * x * x * x);
}

double smoothstep(double a, double b, double t) {
    t = std::clamp((t - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// A round bump on the sphere of directions, centred on longitude ca, latitude cb.
double cap(double a, double b, double ca, double cb, double width) {
    const double c = std::sin(b) * std::sin(cb) + std::cos(b) * std::cos(cb) * std::cos(a - ca);
    return std::exp(-(1.0 - c) / width);
}

double bump(double a, double b, double ca, double cb, double wa, double wb) {
    const double da = (a - ca) / wa, db = (b - cb) / wb;
    return std::exp(-(da * da + db * db));
}

enum class hair { dark, fair, bald };

struct person {
    const char* who;
    hair colour;
    double hairline, nape;         // latitude where the hair ends at the front and at the back
    double crown, back, sides;     // hair volume on top, at the back, over the ears
    double width, depth, height;   // skull half-axes
    double brow, nose, nose_len, lips, chin, jaw, cheeks, ears;
    bool has_moustache, has_beard;
};

// Where the features sit, the same on every face (latitudes in radians). The shown head
// is lit with normals whose lengths are taken once, from one shape; normals grow with
// the triangles, so faces that spaced their rings differently would each be lit in
// stripes. The people differ in their hair, beards, proportions and sculpting instead.
constexpr double eye_lat = 0.14, nose_lat = -0.21, mouth_lat = -0.405, chin_lat = -0.77;
constexpr double eyes_top = 0.37;   // a fringe comes down this far

// Eight different people. Latitudes in radians, sizes as fractions of the skull.
const person people[8] = {
    // who, hair, hairline, nape, crown, back, sides, width, depth, height,
    // brow, nose, nose_len, lips, chin, jaw, cheeks, ears, moustache, beard
    {"young woman, long fair hair", hair::fair, 0.60, -1.15, 0.10, 0.16, 0.15, 380, 450, 600,
     0.02, 0.12, 0.10, 0.06, 0.06, 0.85, 0.06, 0.0, false, false},
    {"dark-haired man with a moustache", hair::dark, 0.60, -0.45, 0.07, 0.05, 0.03, 430, 480, 610,
     0.09, 0.22, 0.20, 0.02, 0.10, 1.20, 0.04, 0.05, true, false},
    {"bald man with a full beard", hair::bald, 0.60, -0.40, 0.00, 0.00, 0.00, 450, 500, 590,
     0.12, 0.30, 0.26, 0.02, 0.08, 1.10, 0.08, 0.12, true, true},
    {"woman with a wide crown of dark curls", hair::dark, 0.60, -0.55, 0.22, 0.36, 0.44, 420, 460, 560,
     0.03, 0.16, 0.08, 0.09, 0.04, 0.95, 0.16, 0.0, false, false},
    {"fair man with a crew cut", hair::fair, 0.60, -0.30, 0.03, 0.02, 0.01, 390, 470, 700,
     0.10, 0.24, 0.18, 0.02, 0.16, 1.05, -0.02, 0.28, false, false},
    {"round-faced girl with a dark fringe", hair::dark, 0.37, -0.60, 0.10, 0.12, 0.14, 470, 470, 540,
     0.01, 0.08, 0.04, 0.05, 0.02, 1.15, 0.20, 0.0, false, false},
    {"gaunt man with a goatee", hair::dark, 0.60, -0.40, 0.02, 0.04, 0.02, 360, 440, 680,
     0.14, 0.30, 0.30, 0.01, 0.20, 0.80, -0.14, 0.06, true, true},
    {"woman with a fair topknot", hair::fair, 0.60, -0.35, 0.46, 0.06, 0.04, 370, 450, 610,
     0.03, 0.14, 0.12, 0.07, 0.10, 0.80, 0.08, 0.0, false, false},
};

// Latitude where the hair ends: an arch over the forehead, down at the temples, then
// round to the nape.
double hairline(const person& p, double a) {
    const double aa = std::abs(a), w = smoothstep(0.9, 2.5, aa);
    const double front = p.hairline - (p.hairline > eyes_top ? 0.10 : 0.0) * smoothstep(0.25, 0.9, aa);
    return front + (p.nape - front) * w;
}

// Where face p puts the borders of its bands at longitude a: band k spans latitudes
// top[k] (above) to top[k + 1] (below). Over the face they follow its features; toward
// the back the hair comes down to the nape and every band below it shares the neck.
void band_borders(const person& p, double a, double top[band_count + 1]) {
    const double w = smoothstep(0.9, 2.5, std::abs(a));   // 0 over the face, 1 at the back
    const double hl = hairline(p, a);
    top[hair_dark] = pi / 2;
    top[bald_top] = p.colour == hair::dark ? hl : pi / 2;
    top[hair_fair] = p.colour == hair::fair ? pi / 2 : hl;
    top[forehead] = hl;
    // The borders over the face; a moustache takes the upper lip's place, a beard the
    // chin's, so every band a face shows spans what it spans on the others.
    double face[band_count + 1];
    face[forehead] = eyes_top;
    face[eyes] = eyes_top;
    face[nose] = eye_lat - 0.12;
    face[lip] = nose_lat;
    face[moustache] = p.has_moustache ? nose_lat : mouth_lat + 0.065;
    face[mouth] = mouth_lat + 0.065;
    face[chin] = mouth_lat - 0.065;
    face[beard] = p.has_beard ? mouth_lat - 0.065 : chin_lat;
    face[neck] = chin_lat;
    const double back_top = hl, back_bottom = -1.35;
    for (int k = eyes; k < band_count; ++k) {
        const double t = (face[forehead] - face[k]) / (face[forehead] - face[neck]);
        const double back = back_top + (back_bottom - back_top) * t;
        top[k] = face[k] + (back - face[k]) * w;
    }
    top[band_count] = -pi / 2;
    // Borders never cross: each is at or below the one above it (a fringe over the
    // brows hides them).
    for (int k = 1; k <= band_count; ++k) top[k] = std::min(top[k], top[k - 1]);
}

// Latitude of ring j (1..NR) of face p at longitude a.
double ring_latitude(const person& p, int j, double a) {
    double top[band_count + 1];
    band_borders(p, a, top);
    int k = 0;
    while (k + 1 < band_count && j >= first_ring(k + 1)) ++k;
    const double t = (j - first_ring(k)) / double(band_rings[k] - 1);
    return top[k] + (top[k + 1] - top[k]) * t;
}

// The surface point of face p at longitude a, latitude b.
vec3 head_point(const person& p, double a, double b) {
    const double aa = std::abs(a), front = std::max(0.0, std::cos(a));
    double k = 1.0;
    // Brow ridge, eye sockets, cheekbones.
    k += p.brow * bump(aa, b, 0.30, eye_lat + 0.12, 0.28, 0.05);
    k -= 0.06 * bump(aa, b, 0.30, eye_lat, 0.13, 0.07);
    k += 0.03 * bump(aa, b, 0.30, eye_lat - 0.01, 0.07, 0.035);   // the eyeball under the lid
    k += p.cheeks * bump(aa, b, 0.55, nose_lat - 0.02, 0.22, 0.13);
    // Nose: a ridge from the brow down to a tip, nostrils either side of it.
    const double along = std::clamp((eye_lat - b) / (eye_lat - nose_lat), 0.0, 1.15);
    const double ridge = std::exp(-std::pow(a / (0.05 + 0.05 * along), 2)) * along * (along < 1.0 ? 1.0 : std::exp(-std::pow((along - 1.0) / 0.06, 2)));
    k += p.nose * (0.35 + p.nose_len * 2.0) * ridge * 0.6;
    k += p.nose * 0.5 * bump(a, b, 0, nose_lat + 0.03, 0.07, 0.05);
    k += p.nose * 0.25 * bump(aa, b, 0.08, nose_lat + 0.02, 0.05, 0.04);
    // Lips and the groove between them.
    k += (0.03 + p.lips) * bump(a, b, 0, mouth_lat + 0.04, 0.17, 0.03);
    k += (0.03 + p.lips) * bump(a, b, 0, mouth_lat - 0.04, 0.15, 0.035);
    k -= 0.03 * bump(a, b, 0, mouth_lat, 0.16, 0.012);
    // Chin and jaw.
    k += p.chin * bump(a, b, 0, chin_lat + 0.08, 0.18, 0.09);
    // Ears, with a rim.
    // Ears: low, rounded lobes rather than fins, so their few facets stay soft.
    k += (0.03 + 0.45 * p.ears) * bump(aa, b, pi / 2 + 0.05, eye_lat - 0.08, 0.10, 0.17);
    // Hair volume: nothing at the hairline, growing above and behind it.
    const double hl = hairline(p, a);
    if (p.colour != hair::bald) {
        const double grow = smoothstep(hl, hl + 0.3, b);
        const double top = smoothstep(0.3, 1.4, b), side = bump(aa, b, pi / 2, 0.0, 0.7, 0.6), backw = smoothstep(1.2, 2.8, aa);
        double vol = (p.crown > 0.45 ? 0.12 : p.crown) * top + p.sides * side + p.back * backw * (1.0 - top * 0.5);
        if (p.nape < -0.9) vol += 0.12 * backw * smoothstep(0.2, -0.8, b);   // long hair falls on the neck
        k += vol * grow;
        // A topknot sits on the crown, toward the back.
        if (p.crown > 0.45 && p.back < 0.1) k += 0.3 * cap(a, b, pi, 1.0, 0.04) * grow;
    }
    // Moustache and beard bulge over the skin they cover.
    if (p.has_moustache) k += 0.05 * bump(a, b, 0, (nose_lat + mouth_lat) / 2, 0.24, 0.04);
    if (p.has_beard) k += 0.12 * smoothstep(mouth_lat - 0.04, mouth_lat - 0.14, b) * (1.0 - smoothstep(1.4, 2.0, aa)) * smoothstep(-1.45, -1.0, b);
    // Jaw width below the cheekbones.
    double wx = p.width;
    if (b < -0.2) wx *= 1.0 + (p.jaw - 1.0) * std::min(1.0, (-0.2 - b) * 2.0);
    // A flatter face and a narrower neck.
    const double depth = p.depth * (1.0 - 0.12 * front * front);
    const double neck = b < -0.9 ? 1.0 - 0.35 * smoothstep(-0.9, -1.4, b) : 1.0;
    const double cb = std::cos(b), sb = std::sin(b);
    // Every head gets the same frontal area: the shown head's lighting is divided by
    // normals that grow with the triangles, so a head much larger than the others would
    // glare and a smaller one look dim (a scale shared by all the heads divides out).
    // At this size the head, crown to the point under the chin, spans about three
    // quarters of the screen's height; a little larger and it no longer projects whole.
    constexpr double drop = 80.0;
    const double size = 1.15 * std::sqrt(400.0 * 620.0 / (p.width * p.height));
    // The head sits a little below the origin the morph turns it about, so the camera
    // (above the axis) sees it whole through the rocking.
    return {-std::sin(a) * cb * wx * k * neck * size, -std::cos(a) * cb * depth * k * neck * size,
            sb * p.height * k * size - drop};
}

// Which band a texture row lies in, and where in it (0 at its first ring, 1 at its last).
void row_band(double ring, int& b, double& t) {
    b = 0;
    while (b + 1 < band_count && ring >= first_ring(b + 1) - 0.5) ++b;
    const double r0 = first_ring(b), r1 = r0 + band_rings[b] - 1;
    t = std::clamp((ring - r0) / (r1 - r0), 0.0, 1.0);
}

// The texture, painted band by band in grid space: u along the longitudes, v along
// the rings.
canvas face_texture() {
    canvas c(T, T);
    // The engine adds the light to the texture (128 is neutral) and a face turned to the
    // camera gets about +70, so these are the colours in the shade.
    const rgb skin{160, 108, 80}, dark_hair{34, 14, 0}, fair_hair{170, 128, 52}, brow_col{40, 24, 14},
        lips{150, 40, 48}, beard_col{30, 17, 8}, iris{20, 60, 100};
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) {
            const double a = longitude((x + 0.5) / T * NL), aa = std::abs(a);
            const double ring = (y + 0.5) / T * (NR + 1);
            int b;
            double t;
            row_band(ring, b, t);
            const double n = tile_noise(x / 2.0, y / 2.0, 128, 811), n2 = tile_noise(x / 6.0, y / 6.0, 42, 813);
            // The blush follows the ring number, so it runs on smoothly across the bands.
            rgb col = skin * (0.94 + 0.08 * n2) + rgb{26, 0, 0} * bump(aa, ring, 0.55, first_ring(nose) + 1.0, 0.2, 1.6);
            const double strands = 0.78 + 0.3 * std::sin(a * 70 + 6 * n2) * (0.6 + 0.4 * n);
            switch (b) {
                case bald_top: {
                    // The shown head has this band's rings the wrong way round, so the
                    // light is strongest toward the brow: the scalp darkens there to match.
                    const double d = -60.0 * t * t;
                    col = skin * (0.96 + 0.06 * n2) + rgb{d, d, d};
                    break;
                }
                case hair_dark: col = dark_hair * strands; break;
                case hair_fair: col = fair_hair * (0.85 + 0.25 * std::sin(a * 60 + 5 * n2)); break;
                case eyes: {
                    // Brows across the top, then the eye: white, iris, pupil, lid line, lashes.
                    const double brow_t = 0.12 + 0.10 * std::pow((aa - 0.28) / 0.17, 2);   // arched
                    if (aa > 0.12 && aa < 0.48 && std::abs(t - brow_t) < 0.09) col = brow_col * (0.85 + 0.3 * n);
                    const double ex = (aa - 0.30) / 0.12, ey = (t - 0.66) / 0.16;
                    const double e = ex * ex + ey * ey;
                    if (e < 1.0) {
                        col = rgb{170, 166, 160};
                        const double ir = std::hypot((aa - 0.30) / 0.045, (t - 0.66) / 0.14);
                        if (ir < 1.0) col = ir < 0.45 ? rgb{0, 0, 0} : iris * (0.8 + 0.3 * (1 - ir));
                        if (ey < -0.6) col = col * 0.6;   // the lid's shadow
                    } else if (e < 1.5 && ey < 0) {
                        col = rgb{30, 14, 10};
                    }
                    break;
                }
                case nose:
                    if (t > 0.7 && bump(aa, t, 0.07, 0.9, 0.035, 0.12) > 0.5) col = skin * 0.45;   // nostrils
                    break;
                case moustache:   // thick under the nose, thinning toward the corners of the mouth
                    if (std::abs(t - 0.45) < 0.55 * (1.0 - std::pow(aa / 0.32, 2))) col = beard_col * (0.8 + 0.35 * n);
                    break;
                case mouth:
                    if (aa < 0.15 + 0.05 * (1 - std::abs(t - 0.5) * 2)) {
                        col = lips * (0.85 + 0.15 * n2);
                        if (std::abs(t - 0.5) < 0.1) col = rgb{40, 6, 10};   // where the lips meet
                    }
                    break;
                case beard:
                    // Strands running down, lighter toward the tips, so the beard reads as
                    // hair and not as a dark collar.
                    if (aa < 1.75) col = beard_col * ((1.2 + 0.9 * t) * (0.7 + 0.3 * strands) * (0.8 + 0.4 * n));
                    break;
                case neck:
                    // The neck a shade darker than the face, skin to the point under
                    // the chin: the light adds grey, so a near-black neck showed as a
                    // grey wedge when the head tipped back.
                    col = skin * (0.82 - 0.12 * t);
                    break;
                default: break;
            }
            c.at(x, y) = col;
        }
    return c;
}

}  // namespace

scene_files make_face_scene() {
    // A neutral sphere to orient the triangles, then the eight people; every mesh has
    // the vertices in the same order: crown, rings top down, the point under the chin.
    auto build = [](auto&& at) {
        mesh_builder b;
        b.vertex(at(0.0, pi / 2, 0));
        for (int j = 1; j <= NR; ++j)
            for (int i = 0; i < NL; ++i) b.vertex(at(longitude(i), 0.0, j));
        b.vertex(at(0.0, -pi / 2, NR + 1));
        return b;
    };
    mesh_builder sphere = build([](double a, double b, int j) {
        const double lat = j == 0 ? b : (j == NR + 1 ? b : pi / 2 - pi * j / (NR + 1));
        return vec3{-std::sin(a) * std::cos(lat) * 500, -std::cos(a) * std::cos(lat) * 500, std::sin(lat) * 500};
    });
    std::vector<dat_mesh> heads;
    for (const person& p : people) {
        mesh_builder h = build([&](double a, double b, int j) {
            if (j == 0 || j == NR + 1) return head_point(p, a, b);
            return head_point(p, a, ring_latitude(p, j, a));
        });
        heads.push_back(h.finish());
    }
    auto ring = [](int j, int i) { return 1 + (j - 1) * NL + ((i % NL) + NL) % NL; };
    auto tex = [&](int j, int i) {   // texture vertex; column NL duplicates column 0 at the seam
        return sphere.uv(static_cast<double>(i) / NL * T, static_cast<double>(j) / (NR + 1) * T, T);
    };
    const vec3 centre{0, 0, 0};
    const int crown = 0, under = 1 + NR * NL;
    for (int i = 0; i < NL; ++i) {
        sphere.tri_from(crown, ring(1, i), ring(1, i + 1), tex(0, i), tex(1, i), tex(1, i + 1), centre);
        sphere.tri_from(under, ring(NR, i + 1), ring(NR, i), tex(NR + 1, i), tex(NR, i + 1), tex(NR, i), centre);
    }
    for (int j = 1; j < NR; ++j)
        for (int i = 0; i < NL; ++i) {
            sphere.tri_from(ring(j, i), ring(j + 1, i), ring(j + 1, i + 1), tex(j, i), tex(j + 1, i), tex(j + 1, i + 1), centre);
            sphere.tri_from(ring(j, i), ring(j + 1, i + 1), ring(j, i + 1), tex(j, i), tex(j + 1, i + 1), tex(j, i + 1), centre);
        }
    const dat_mesh m = sphere.finish();

    // The engine lights the shown head with each vertex's morphed normal divided by the
    // length of that vertex's normal in the shown head as loaded; normals are sums of
    // the adjacent triangles' cross products, so they grow with the triangles. That
    // shape is never seen (the morph overwrites it before the first frame), so it is
    // built for its triangle sizes alone: each vertex where the faces that show its
    // band put it on average, an eighth further out. Bands that stand in for each other
    // (the three kinds of crown, upper lip or moustache, chin or beard) would otherwise
    // lie on top of each other there with a strip between them folded back, which
    // cancels their normals; they are laid out as below instead. The light then
    // stays even wherever a face shows a band, and a face turned to the camera gets
    // about +70 of the +127 the engine can add, which leaves the colours their depth.
    constexpr double grow = 1.063;   // the square root of 1.13
    const int nv = static_cast<int>(m.vertices.size());
    auto vertex_of = [&](int j, int i) { return j == 0 ? 0 : (j == NR + 1 ? nv - 1 : ring(j, i)); };
    auto band_of = [](int j) {
        int k = 0;
        while (k + 1 < band_count && j >= first_ring(k + 1)) ++k;
        return k;
    };
    auto shows = [&](int f, int k, int i) {
        double top[band_count + 1];
        band_borders(people[f], longitude(i), top);
        return top[k] - top[k + 1] >= 0.02;
    };
    auto pos = [&](int f, int v) {
        const dat_vertex& q = heads[f].vertices[v];
        return vec3{double(q.x), double(q.y), double(q.z)};
    };
    std::vector<vec3> shown(nv);
    for (int v = 0; v < nv; ++v) {
        const int j = v == 0 ? 0 : (v == nv - 1 ? NR + 1 : 1 + (v - 1) / NL), i = v == 0 || v == nv - 1 ? 0 : (v - 1) % NL;
        vec3 sum;
        int seen = 0;
        for (int pass = 0; pass < 2 && seen == 0; ++pass)
            for (int f = 0; f < 8; ++f)
                if (pass == 1 || j < 1 || j > NR || shows(f, band_of(j), i)) sum = sum + pos(f, v), ++seen;
        shown[v] = sum * (1.0 / seen);
    }
    // The three crowns run there and back along the skull, the bald scalp's rings in
    // reverse (from the hairline up to the crown), so that each band ends where the
    // next begins; only the one bald head gets its scalp's rings the wrong way round.
    for (int i = 0; i < NL; ++i) {
        const int k = bald_top, n = band_rings[k];
        std::vector<vec3> rev(n);
        for (int r = 0; r < n; ++r) rev[r] = shown[vertex_of(first_ring(k) + n - 1 - r, i)];
        for (int r = 0; r < n; ++r) shown[vertex_of(first_ring(k) + r, i)] = rev[r];
    }
    // Upper lip or moustache, chin or beard: a pair can't run there and back and end
    // where it should, so it makes a tent, out from the face and back, each side as
    // long as the band it stands for.
    const int pairs[2][2] = {{lip, moustache}, {chin, beard}};
    for (const auto& g : pairs)
        for (int i = 0; i < NL; ++i) {
            const int j0 = first_ring(g[0]), j1 = first_ring(g[1]) + band_rings[g[1]] - 1;
            vec3 S, E;
            for (int f = 0; f < 8; ++f) S = S + pos(f, vertex_of(j0, i)) * 0.125, E = E + pos(f, vertex_of(j1, i)) * 0.125;
            double len[2];
            for (int n = 0; n < 2; ++n) {
                const int k = g[n];
                double sum = 0;
                int seen = 0;
                for (int f = 0; f < 8; ++f)
                    if (shows(f, k, i)) {
                        for (int j = first_ring(k) + 1; j < first_ring(k) + band_rings[k]; ++j) {
                            const vec3 d = pos(f, vertex_of(j, i)) - pos(f, vertex_of(j - 1, i));
                            sum += std::sqrt(dot(d, d));
                        }
                        ++seen;
                    }
                len[n] = seen ? sum / seen : 0.0;
            }
            const vec3 span = E - S;
            const double dist = std::sqrt(dot(span, span));
            if (dist < 1.0) continue;
            const vec3 d = span * (1.0 / dist), mid = (S + E) * 0.5;
            vec3 out = mid - d * dot(mid, d);
            const double ol = std::sqrt(dot(out, out));
            out = ol > 0 ? out * (1.0 / ol) : vec3{0, 0, 1};
            const double a0 = std::clamp((len[0] * len[0] - len[1] * len[1] + dist * dist) / (2 * dist), 0.0, dist);
            const double h = std::sqrt(std::max(0.0, len[0] * len[0] - a0 * a0));
            const vec3 corner[3] = {S, S + d * a0 + out * h, E};
            for (int n = 0; n < 2; ++n) {
                const int k = g[n];
                for (int r = 0; r < band_rings[k]; ++r) {
                    const double t = r / double(band_rings[k] - 1);
                    shown[vertex_of(first_ring(k) + r, i)] = corner[n] + (corner[n + 1] - corner[n]) * t;
                }
            }
        }
    // Hair is lit a little less than skin: a dark head of hair would otherwise go grey.
    // (The hairline ring stays where the forehead begins, or the strip between them
    // would open.)
    for (int v = 1; v + 1 < nv; ++v) {
        const int j = 1 + (v - 1) / NL, k = band_of(j);
        if ((k == hair_dark || k == hair_fair) && j != first_ring(k) + band_rings[k] - 1) shown[v] = shown[v] * 1.15;
    }
    std::vector<dat_vertex> shown_vertices;
    for (const vec3& q : shown)
        shown_vertices.push_back({static_cast<int>(std::lround(q.x * grow)), static_cast<int>(std::lround(q.y * grow)), static_cast<int>(std::lround(q.z * grow))});

    dat_writer w;
    for (int f = 0; f < 8; ++f) w.vertices("FACE" + std::to_string(f) + ".RPT", heads[f].vertices);
    w.vertices("FACE8.RPT", shown_vertices);
    w.triangles("FACE.RTR", m.triangles);
    w.texture_vertices("FACE.RVX", m.uvs);
    w.texture_indices("FACE.RTX", m.uv_triangles);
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
