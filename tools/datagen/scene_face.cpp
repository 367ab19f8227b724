// The morphing heads: eight people on one mesh (every face with the same vertices in
// the same order, as the morph needs), plus a ninth record for the shown head that the
// morph overwrites. Model axes as the scene turns it (x near 90, y near 180, z near
// 180): the face looks along -y, +z is up.
//
// The mesh is one latitude-longitude grid, rings denser over the face and longitudes
// denser at the front, and every person uses it the same way: a grid point is the same
// spot of the face on all eight heads (an eye corner, the tip of the nose), so the one
// texture, painted in grid space, fits them all. No part of the grid is ever squeezed
// shut: the engine lights the shown head with each key face's normals divided by the
// lengths of the shown head's own, and normals grow with the triangles around them, so
// every key head keeps triangles of about the size the shown head has everywhere.
//
// A head is the smooth union, along each ray from the origin, of a skull, a jaw and a
// neck, sculpted with brow, sockets, nose, cheekbones, lips, chin and ears, and given
// its person's hair as volume over the part of the grid the texture paints as hair.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "datagen.h"
#include "mesh_build.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int NL = 34;    // longitudes
constexpr int NR = 27;    // rings between the poles
constexpr int T = 256;    // texture size

double smoothstep(double a, double b, double t) {
    t = std::clamp((t - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double bump(double a, double b, double ca, double cb, double wa, double wb) {
    const double da = (a - ca) / wa, db = (b - cb) / wb;
    return std::exp(-(da * da + db * db));
}

// Longitude of grid column i (0..NL, NL repeating 0, fractions between columns
// linear), 0 at the front, -pi..pi: columns are spread by a density highest over the
// face and again over the ears, lowest at the back.
double longitude(double i) {
    static const auto table = [] {
        constexpr int steps = 4000;
        std::vector<double> cum(steps + 1, 0.0);
        auto density = [](double a) {
            const double aa = std::abs(a);
            return 0.55 + 1.6 * std::exp(-std::pow(aa / 0.75, 2)) + 0.9 * std::exp(-std::pow((aa - 1.66) / 0.22, 2));
        };
        for (int s = 1; s <= steps; ++s) cum[s] = cum[s - 1] + density(-pi + 2 * pi * (s - 0.5) / steps);
        std::vector<double> lon(NL + 1);
        for (int k = 0; k <= NL; ++k) {
            const double want = cum[steps] * k / NL;
            int s = 0;
            while (s < steps && cum[s + 1] < want) ++s;
            const double f = s < steps ? (want - cum[s]) / (cum[s + 1] - cum[s]) : 0.0;
            lon[k] = -pi + 2 * pi * (s + f) / steps;
        }
        lon[0] = -pi;
        lon[NL] = pi;
        return lon;
    }();
    i = std::clamp(i, 0.0, double(NL));
    const int k = std::min(static_cast<int>(i), NL - 1);
    return table[k] + (table[k + 1] - table[k]) * (i - k);
}

// Latitude of ring r (0 the crown, NR + 1 the point under the neck, fractions between
// rings linear): rings are spread by a density that is highest over the face.
double ring_latitude(double r) {
    static const auto table = [] {
        constexpr int steps = 4000;
        std::vector<double> cum(steps + 1, 0.0);
        auto density = [](double b) { return 1.0 + 1.4 * std::exp(-std::pow((b + 0.2) / 0.6, 2)); };
        for (int s = 1; s <= steps; ++s) {
            const double b = pi / 2 - pi * (s - 0.5) / steps;
            cum[s] = cum[s - 1] + density(b);
        }
        std::vector<double> lat(NR + 2);
        for (int j = 0; j <= NR + 1; ++j) {
            const double want = cum[steps] * j / (NR + 1);
            int s = 0;
            while (s < steps && cum[s + 1] < want) ++s;
            const double f = s < steps ? (want - cum[s]) / (cum[s + 1] - cum[s]) : 0.0;
            lat[j] = pi / 2 - pi * (s + f) / steps;
        }
        lat[0] = pi / 2;
        lat[NR + 1] = -pi / 2;
        return lat;
    }();
    r = std::clamp(r, 0.0, double(NR + 1));
    const int j = std::min(static_cast<int>(r), NR);
    return table[j] + (table[j + 1] - table[j]) * (r - j);
}

// Where the features sit, the same on every face (grid latitudes in radians).
constexpr double eye_lat = 0.12, brow_lat = 0.25, nose_lat = -0.31, mouth_lat = -0.53, chin_lat = -0.86;
constexpr double eye_a = 0.35;   // longitude of the eye centres

// The hairline in grid space: high over the forehead, down at the temples, over the
// ears and round to the nape.
double hairline(double aa) {
    const double temples = smoothstep(0.0, 0.9, aa), ears = smoothstep(1.05, 1.5, aa), nape = smoothstep(1.7, 2.7, aa);
    const double sideburn = 0.16 * bump(aa, 0, 1.22, 0, 0.07, 1);
    return 0.66 - 0.16 * temples - 0.16 * ears - 0.70 * nape - sideburn;
}

enum class hair { dark, fair, bald };

struct person {
    const char* who;
    hair colour;
    double width, depth, height;   // skull half-axes
    double jaw, chin, chin_len;    // jaw width (of the skull's), chin forward, chin down
    double brow, nose, nose_len, nose_wide, cheeks, hollow, lips, ears;
    double front, fringe, long_hair;     // hairline raised or lowered at the front, hair down the back
    double crown, sides, back, curls, topknot;   // hair volume
    double beard;                        // 0 for none, up to 1 for a full thick one
    double neck;
};

// Eight different people, in the order the morph visits them: those who share a hair
// colour follow each other, as do the beards, so that fewer morphs sink one shell and
// raise another. Sizes in model units before the common scale, the rest as
// fractions of the skull.
const person people[8] = {
    // who, hair, width, depth, height, jaw, chin, chin_len,
    // brow, nose, nose_len, nose_wide, cheeks, hollow, lips, ears,
    // front, fringe, long_hair, crown, sides, back, curls, topknot, beard, neck
    {"young woman with long fair hair", hair::fair, 400, 470, 560, 0.80, 0.03, 0.02,
     0.02, 0.10, 0.10, 0.9, 0.07, 0.0, 0.07, 0.02,
     0.0, 0.0, 1.0, 0.07, 0.10, 0.12, 0.0, 0.0, 0, 0.50},
    {"woman with a fair topknot", hair::fair, 372, 455, 595, 0.76, 0.07, 0.07,
     0.03, 0.13, 0.12, 0.9, 0.08, 0.0, 0.08, 0.0,
     0.02, 0.0, 0.0, 0.03, 0.02, 0.04, 0.0, 1.0, 0, 0.50},
    {"long-faced fair man with a crew cut", hair::fair, 390, 480, 615, 0.95, 0.10, 0.08,
     0.10, 0.22, 0.20, 1.0, -0.02, 0.04, 0.02, 0.16,
     -0.06, 0.0, 0.0, 0.02, 0.0, 0.01, 0.0, 0.0, 0, 0.60},
    {"broad dark-haired man", hair::dark, 450, 500, 580, 1.00, 0.07, 0.08,
     0.09, 0.20, 0.18, 1.2, 0.05, 0.0, 0.03, 0.07,
     0.0, 0.0, 0.0, 0.05, 0.03, 0.04, 0.0, 0.0, 0, 0.66},
    {"bald old man with a full beard", hair::bald, 430, 500, 590, 0.90, 0.05, 0.06,
     0.12, 0.30, 0.28, 1.3, 0.02, 0.06, 0.01, 0.14,
     0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1, 0.58},
    {"gaunt dark-haired man with a short beard", hair::dark, 380, 470, 590, 0.78, 0.10, 0.06,
     0.15, 0.26, 0.30, 0.9, -0.08, 0.10, 0.01, 0.06,
     -0.10, 0.0, 0.0, 0.03, 0.02, 0.04, 0.0, 0.0, 0.4, 0.52},
    {"woman with a crown of dark curls", hair::dark, 410, 470, 550, 0.85, 0.03, 0.02,
     0.03, 0.14, 0.08, 1.0, 0.08, 0.0, 0.09, 0.0,
     0.0, 0.2, 0.3, 0.09, 0.26, 0.26, 1.0, 0.0, 0, 0.50},
    {"round-faced girl with a dark fringe", hair::dark, 450, 460, 520, 0.90, 0.01, 0.00,
     0.01, 0.08, 0.04, 0.9, 0.10, 0.0, 0.06, 0.0,
     0.0, 1.0, 0.4, 0.10, 0.12, 0.12, 0.0, 0.0, 0, 0.50},
};

// Where along the ray from the origin in direction d it leaves an ellipsoid that
// holds the origin (centre c, half-axes s).
double leave_ellipsoid(vec3 d, vec3 c, vec3 s) {
    const double A = d.x * d.x / (s.x * s.x) + d.y * d.y / (s.y * s.y) + d.z * d.z / (s.z * s.z);
    const double B = d.x * c.x / (s.x * s.x) + d.y * c.y / (s.y * s.y) + d.z * c.z / (s.z * s.z);
    const double C = c.x * c.x / (s.x * s.x) + c.y * c.y / (s.y * s.y) + c.z * c.z / (s.z * s.z) - 1.0;
    return (B + std::sqrt(std::max(0.0, B * B - A * C))) / A;
}

// The skin of face p at longitude a, latitude b (model units, before the drop).
vec3 bare_skin(const person& p, double a, double b) {
    const double aa = std::abs(a);
    const vec3 d{-std::sin(a) * std::cos(b), -std::cos(a) * std::cos(b), std::sin(b)};
    const double W = p.width, D = p.depth, H = p.height;
    // Skull, jaw and neck, joined smoothly.
    const double skull = leave_ellipsoid(d, {0, 0.06 * D, 0.14 * H}, {W, D * 0.98, H * 0.80});
    const double jaw = leave_ellipsoid(d, {0, -0.14 * D - p.chin * D, -0.30 * H - p.chin_len * H},
                                       {W * p.jaw * 0.84, D * 0.82, H * 0.56});
    const double horiz = std::hypot(d.x, d.y * 1.1);
    double neck = 0;
    if (d.z < 0) neck = std::min(0.85 * W * p.neck / std::max(horiz, 1e-9), 1.25 * H / -d.z);
    constexpr double sharp = 7.0;
    double r = std::pow(std::pow(skull, sharp) + std::pow(jaw, sharp) + std::pow(neck, sharp), 1.0 / sharp);
    // Sculpting, as fractions of the radius, placed by latitude so that it stays under
    // the texture's features.
    double k = 1.0;
    k += p.brow * bump(aa, b, 0.28, brow_lat, 0.26, 0.06);                  // brow ridge
    k -= 0.05 * bump(aa, b, 0.40, eye_lat + 0.10, 0.30, 0.08);              // temples
    k -= 0.055 * bump(aa, b, eye_a, eye_lat, 0.13, 0.075);                  // sockets
    k += 0.028 * bump(aa, b, eye_a, eye_lat - 0.005, 0.075, 0.04);          // the eyeball under the lid
    k += p.cheeks * bump(aa, b, 0.58, nose_lat + 0.02, 0.22, 0.12);         // cheekbones
    k -= p.hollow * bump(aa, b, 0.62, mouth_lat, 0.20, 0.12);               // hollow cheeks
    // Nose: a bridge from between the brows to the tip, wings either side of the tip.
    const double along = std::clamp((eye_lat + 0.06 - b) / (eye_lat + 0.06 - nose_lat), 0.0, 1.2);
    const double wide = 0.055 * p.nose_wide * (1.0 + 0.9 * along);
    const double fall = along < 1.0 ? 1.0 : std::exp(-std::pow((along - 1.0) / 0.07, 2));
    k += p.nose * (0.30 + 1.6 * p.nose_len) * 0.65 * std::exp(-std::pow(a / wide, 2)) * (0.25 + along) / 1.25 * fall *
         smoothstep(eye_lat + 0.14, eye_lat + 0.04, b);
    k += p.nose * 0.35 * bump(a, b, 0, nose_lat + 0.02, 0.06 * p.nose_wide, 0.05);
    k += p.nose * 0.22 * bump(aa, b, 0.075 * p.nose_wide, nose_lat + 0.015, 0.045, 0.04);
    k -= 0.012 * bump(a, b, 0, eye_lat + 0.05, 0.10, 0.05);                 // the dip between the eyes
    // Lips, the groove between them and the one under the nose.
    k += (0.025 + p.lips) * bump(a, b, 0, mouth_lat + 0.035, 0.19, 0.030);
    k += (0.025 + p.lips) * 1.1 * bump(a, b, 0, mouth_lat - 0.035, 0.17, 0.032);
    k -= 0.02 * bump(a, b, 0, mouth_lat, 0.18, 0.012);
    k -= 0.02 * bump(aa, b, 0.23, mouth_lat + 0.02, 0.05, 0.10);            // mouth corners
    k -= 0.025 * bump(a, b, 0, mouth_lat - 0.12, 0.14, 0.04);               // under the lower lip
    k += 0.03 * bump(a, b, 0, chin_lat + 0.10, 0.16, 0.08);                 // chin
    // Ears: a rounded shell standing off the side of the head, with a rim.
    const double ear = bump(aa, b, pi / 2 + 0.10, eye_lat - 0.14, 0.09, 0.17);
    k += (0.12 + 0.4 * p.ears) * ear + 0.03 * bump(aa, b, pi / 2 + 0.13, eye_lat - 0.08, 0.05, 0.10);
    r *= k;
    // The jaw narrows toward the chin below the cheekbones (the neck keeps its width).
    vec3 q = d * r;
    const double taper = (0.10 + 0.4 * (1.0 - p.jaw)) * smoothstep(-0.1 * H, -0.95 * H, q.z) * (1.0 - smoothstep(-1.0 * H, -1.15 * H, q.z));
    q.x *= 1.0 - taper;
    return q;
}

// Every head gets about the same frontal area: the shown head's lighting is divided by
// normals that grow with the triangles, so a head much larger than the others would
// glare and a smaller one look dim. The head sits a little below the point the morph
// turns it about, which centres it in the camera's view.
constexpr double drop = 85.0;
double size_of(const person& p) { return 1.24 * std::sqrt(420.0 * 580.0 / (p.width * p.height)); }
vec3 placed(const person& p, vec3 q) { return {q.x * size_of(p), q.y * size_of(p), q.z * size_of(p) - drop}; }

// Hair and beards are shells over the skin, one grid each, that every face has. A
// face that has that hair spreads the shell's rows from the crown to its hairline (a
// beard's from its outline to under the jaw), so the shell's edge lies on the skin
// and draws the hairline as one clean curve; a face without it gathers the shell into
// a small patch inside its skull, where the skin hides it. Between two faces the
// hair recedes to the crown or grows from it, a beard to and from under the chin.
// Nothing is ever squeezed shut where it is seen, so every shell keeps triangles of
// one size on the faces that show it.
constexpr double hidden = 0.95;       // a gathered shell, as a fraction of the skin's radius
constexpr double lift = 0.03;         // a shell's edge stands this far off the skin
constexpr int HL = 17, HR = 8;        // hair shell: longitudes, rings below its crown
constexpr int BL = 13, BR = 8;        // beard shell: columns, rows

double shell_longitude_at(double i) { return longitude(i * NL / HL); }
double shell_longitude(int i) { return shell_longitude_at(i); }

// Face p's hairline: how far down its hair comes at longitude aa.
double hairline_of(const person& p, double aa) {
    const double fr = 1.0 - smoothstep(0.3, 1.0, aa), back = smoothstep(1.7, 2.7, aa);
    // Long hair falls past the ears to the jaw beside the face, and down the back.
    const double beside = smoothstep(0.85, 1.25, aa);
    return hairline(aa) + p.front * fr - 0.18 * p.fringe * fr - 0.40 * p.long_hair * back - 0.75 * p.long_hair * beside * (1.0 - back);
}

bool has_hair(const person& p, int shell) { return p.colour == (shell == 0 ? hair::dark : hair::fair); }

// How far under face p's hair the skin at longitude aa, latitude b lies (0 at the
// hairline, 1 well inside it).
double hair_cover(const person& p, double aa, double b) {
    if (p.colour == hair::bald) return 0.0;
    const double hl = hairline_of(p, aa);
    return smoothstep(hl - 0.01, hl + 0.10, b);
}

double hair_volume(const person& p, double a, double b) {
    const double aa = std::abs(a);
    const double top = smoothstep(0.2, 1.3, b), side = bump(aa, b, pi / 2, 0.25, 0.8, 0.5), backw = smoothstep(1.3, 2.9, aa);
    double vol = 0.05 + p.crown * top + p.sides * side + p.back * backw * (1.0 - 0.4 * top);
    vol += 0.08 * p.long_hair * backw * smoothstep(0.4, -0.8, b);
    vol += 0.10 * p.long_hair * smoothstep(0.85, 1.3, aa) * smoothstep(0.3, -0.4, b);   // hanging clear of the cheeks
    vol += 0.05 * p.fringe * (1.0 - smoothstep(0.3, 1.0, aa)) * smoothstep(1.0, 0.5, b);
    if (p.curls > 0) {
        const double c = std::sin(a * 9.0 + 1.3 * std::sin(b * 7.0)) * std::sin(b * 11.0 + 2.0 * std::sin(a * 5.0));
        vol *= 1.0 + 0.22 * p.curls * c;
    }
    vol += 0.28 * p.topknot * std::exp(-(std::pow((aa - pi) / 0.5, 2) * std::cos(b) + std::pow((b - 1.05) / 0.22, 2)));
    return vol;
}

// Hair shell row r (0 the crown, HR the edge) at longitude a.
double hair_latitude(const person& p, int shell, double a, int r) {
    const double edge = has_hair(p, shell) ? hairline_of(p, std::abs(a)) : pi / 2 - 0.10;
    return pi / 2 - (pi / 2 - edge) * r / HR;
}

vec3 hair_point(const person& p, int shell, double a, int r) {
    const double b = hair_latitude(p, shell, a, r);
    const vec3 s = bare_skin(p, a, b);
    // Under hair of the other colour the patch lies on the skin, so that between two
    // colours one recedes and the other grows without either passing through it.
    if (!has_hair(p, shell)) return s * (p.colour == hair::bald ? hidden : 1.0 + lift);
    // Full thickness over the head, rounding down to the skin in the last rows.
    const double t = double(r) / HR, fall = 1.0 - std::pow(t, 5);
    return s * (1.0 + lift + hair_volume(p, a, b) * fall);
}

// The beard: columns from sideburn to sideburn round the chin, rows from its outline
// (the sideburns, the cheeks, under the lower lip) down under the jaw.
double beard_longitude(const person& p, int i) {
    const double x = 2.0 * i / (BL - 1) - 1.0;
    const double reach = p.beard > 0 ? 0.55 + 0.81 * p.beard : 0.12;
    return reach * (0.6 * x + 0.4 * x * x * x);
}
double beard_top(double aa) { return mouth_lat - 0.09 + 0.10 * smoothstep(0.15, 0.7, aa) + 0.38 * smoothstep(0.75, 1.3, aa); }
constexpr double beard_bottom = chin_lat - 0.17;

double beard_latitude(const person& p, double a, int r) {
    const double t = double(r) / (BR - 1);
    if (p.beard <= 0) return chin_lat - 0.28 - 0.10 * t;
    return beard_top(std::abs(a)) + (beard_bottom - beard_top(std::abs(a))) * t;
}

vec3 beard_point(const person& p, int i, int r) {
    const double a = beard_longitude(p, i), b = beard_latitude(p, a, r);
    const vec3 s = bare_skin(p, a, b);
    if (p.beard <= 0) return s * (hidden - 0.10);   // deeper: the skin's radius falls fast under the jaw
    // Full thickness inside, rounding down to the skin at every edge of the sheet.
    const double u = double(i) / (BL - 1), v = double(r) / (BR - 1);
    const double body = smoothstep(0.0, 0.3, v) * smoothstep(0.0, 0.18, u) * smoothstep(0.0, 0.18, 1.0 - u) * smoothstep(0.0, 0.2, 1.0 - v);
    return s * (1.0 + lift + (0.025 + 0.06 * p.beard) * body);
}

// How far under face p's beard the skin lies (0 at its outline, 1 well inside).
double beard_cover(const person& p, double a, double b) {
    if (p.beard <= 0) return 0.0;
    const double aa = std::abs(a), reach = beard_longitude(p, BL - 1);
    return smoothstep(beard_top(aa) - 0.02, beard_top(aa) - 0.12, b) * (1.0 - smoothstep(reach - 0.15, reach - 0.04, aa)) *
           smoothstep(beard_bottom + 0.02, beard_bottom + 0.12, b);
}

// The skin, sunk where hair or a beard covers it, so that it lies well under them.
vec3 skin_point(const person& p, double a, double b) {
    const double cover = std::max(hair_cover(p, std::abs(a), b), beard_cover(p, a, b));
    return bare_skin(p, a, b) * (1.0 - 0.05 * cover);
}

// --- the texture, painted in grid space: u along the longitudes, v along the rings ---

double ellipse(double x, double y, double cx, double cy, double rx, double ry) {
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return std::sqrt(dx * dx + dy * dy);
}

// 1 inside a soft edge at distance 1 of a normalised distance, width w.
double inside(double dist, double w) { return 1.0 - smoothstep(1.0 - w, 1.0 + w, dist); }

// The engine adds the light to the texture (128 is neutral) and a face turned to the
// camera gets about +55, so this is the skin in the half shade.
const rgb skin_colour{176, 116, 86};

// Skin darkens toward red in its shade (light scatters through it), so shadows are
// warm rather than grey.
rgb warm_shade(rgb c, double f) {
    return {c.r * std::pow(f, 0.85), c.g * std::pow(f, 1.05), c.b * std::pow(f, 1.2)};
}

// *unlit: how much of the texel the lamp must leave alone (the eyes).
rgb paint(double a, double b, double n1, double n2, double* unlit) {
    const double aa = std::abs(a);
    const rgb skin = skin_colour, brow_col{26, 14, 6}, lips{172, 66, 62}, iris{84, 50, 24};
    rgb c = skin * (0.95 + 0.08 * n2);
    // Warmth: cheeks, nose tip and ears a little redder; the neck a little cooler.
    c = c + rgb{4, -2, -2} * bump(aa, b, 0.52, nose_lat, 0.20, 0.13);
    c = c + rgb{14, -2, -2} * bump(a, b, 0, nose_lat + 0.01, 0.06, 0.05);
    c = c + rgb{12, -2, -2} * bump(aa, b, pi / 2 + 0.12, eye_lat - 0.12, 0.09, 0.16);
    // Shade baked into the creases, as the engine's light from the camera will not:
    // soft and narrow, following the forms, so that none of it reads as a stain.
    double shade = 0;
    shade += 0.32 * bump(aa, b, eye_a - 0.03, eye_lat + 0.03, 0.16, 0.075);          // sockets
    shade += 0.22 * bump(aa, b, 0.075, nose_lat - 0.01, 0.045, 0.03);                // round the wings
    shade += 0.24 * bump(aa, b, 0.11, (eye_lat + nose_lat) / 2 - 0.02, 0.04, 0.16);    // the sides of the nose
    shade += 0.08 * bump(aa, b, 0.62, nose_lat - 0.06, 0.18, 0.06);                  // under the cheekbones
    shade -= 0.08 * bump(a, b, 0, (eye_lat + nose_lat) / 2, 0.025, 0.14);            // light along its bridge
    shade += 0.34 * bump(a, b, 0, nose_lat - 0.045, 0.08, 0.028);                    // under the nose
    shade += 0.10 * bump(aa, b, 0.22, mouth_lat + 0.06, 0.04, 0.10);                 // lines to the mouth
    shade += 0.22 * bump(a, b, 0, mouth_lat - 0.10, 0.13, 0.028);                    // under the lower lip
    shade += 0.22 * bump(aa, b, pi / 2 + 0.15, eye_lat - 0.11, 0.035, 0.07);         // the ear's hollow
    // The jaw's edge: a narrow shadow under it, then the neck a shade darker and still
    // warm, so the head ends in a line instead of fading out.
    const double jaw_line = chin_lat - 0.10 + 0.32 * smoothstep(0.3, 1.6, aa);
    shade += 0.20 * std::exp(-std::pow((b - jaw_line + 0.05) / 0.05, 2)) * (1.0 - smoothstep(1.6, 2.2, aa));
    shade += 0.18 * smoothstep(jaw_line - 0.02, jaw_line - 0.14, b) + 0.30 * smoothstep(jaw_line - 0.10, jaw_line - 0.55, b);   // the neck into shadow
    c = warm_shade(c, 1.0 - std::min(shade, 0.5));
    // Lips: a bow on top, fuller below, the line between them dark.
    {
        const double x = a / 0.20;
        const double top = mouth_lat + 0.06 - 0.014 * std::exp(-std::pow(a / 0.03, 2)) - 0.02 * x * x;
        const double bottom = mouth_lat - 0.07 + 0.04 * x * x;
        const double in = smoothstep(-1.08, -0.96, -std::abs(x)) * smoothstep(bottom - 0.008, bottom + 0.008, b) *
                          (1.0 - smoothstep(top - 0.008, top + 0.008, b));
        // Skin and lip colour blend at the edges, the upper lip a little darker, a soft
        // gleam on the lower one.
        rgb l = mix(c, lips * (0.94 + 0.08 * n2), 0.85);
        if (b > mouth_lat) l = l * 0.76;   // the upper lip, turned from the light
        l = l + rgb{34, 22, 20} * bump(a, b, 0, mouth_lat - 0.04, 0.07, 0.015);
        c = mix(c, l, in);
        const double line = std::exp(-std::pow((b - mouth_lat + 0.004 * x * x) / 0.008, 2)) * (1.0 - smoothstep(0.85, 1.1, std::abs(x)));
        c = mix(c, rgb{70, 30, 28}, 0.8 * line);
        c = c * (1.0 - 0.35 * bump(aa, b, 0.20, mouth_lat, 0.03, 0.02));   // the corners
    }
    // Nostrils.
    c = mix(c, rgb{34, 14, 10}, inside(ellipse(aa, b, 0.047, nose_lat - 0.027, 0.026, 0.016), 0.3) * 0.95);
    // Eyes: lids, white, iris, pupil, a glint; brows above.
    {
        const double ex = (aa - eye_a) / 0.165, ey = (b - eye_lat) / 0.076;
        // An almond: the upper lid arches more than the lower.
        const double lid_top = 1.0 - 0.9 * ex * ex, lid_bottom = -(0.75 - 0.65 * ex * ex);
        const double open = smoothstep(lid_bottom - 0.08, lid_bottom + 0.08, ey) * (1.0 - smoothstep(lid_top - 0.08, lid_top + 0.08, ey)) *
                            (1.0 - smoothstep(0.95, 1.05, std::abs(ex)));
        if (open > 0) {
            // Clear whites either side of a dark iris, a black pupil and a glint; the eye
            // keeps out of the lamp's shade, or it dims to a grey dot.
            rgb e{206, 196, 186};
            e = e * (1.0 - 0.2 * std::abs(ex));
            const double ir = ellipse(aa, b, eye_a - 0.008, eye_lat - 0.006, 0.052, 0.058);
            e = mix(e, iris * (1.25 - 0.55 * ir), inside(ir, 0.12));
            e = mix(e, rgb{0, 0, 0}, inside(ir / 0.5, 0.15));
            e = mix(e, rgb{255, 255, 255}, inside(ellipse(aa, b, eye_a - 0.026, eye_lat + 0.016, 0.016, 0.014), 0.25));
            e = e * (1.0 - 0.3 * smoothstep(lid_top - 0.5, lid_top, ey));   // the lid's shadow
            *unlit = std::max(*unlit, open);
            c = mix(c, e, open);
        }
        // Lash line along the upper lid, a softer line under the eye, a crease above.
        const double upper = std::exp(-std::pow((ey - lid_top) / 0.30, 2)) * (1.0 - smoothstep(0.95, 1.15, std::abs(ex)));
        c = mix(c, rgb{22, 10, 8}, 0.95 * std::min(1.0, 1.3 * upper));
        const double lower = std::exp(-std::pow((ey - lid_bottom) / 0.14, 2)) * (1.0 - smoothstep(0.8, 1.05, std::abs(ex)));
        c = mix(c, rgb{60, 30, 24}, 0.45 * lower);
        const double crease = std::exp(-std::pow((ey - lid_top - 0.75) / 0.22, 2)) * (1.0 - smoothstep(0.7, 1.1, std::abs(ex)));
        c = c * (1.0 - 0.15 * crease);
        // Brows: thick toward the nose, tapering out, arched.
        const double bx = (aa - 0.33) / 0.19;
        const double brow_y = brow_lat - 0.012 + 0.02 * (1 - bx * bx);
        const double thick = 0.044 * (1.0 - 0.5 * smoothstep(-1.0, 1.0, bx));
        const double in = (1.0 - smoothstep(thick * 0.45, thick * 1.3, std::abs(b - brow_y))) * smoothstep(-1.08, -0.9, bx) * (1.0 - smoothstep(0.85, 1.1, bx));
        c = mix(c, brow_col * (0.8 + 0.6 * n1), 0.78 * in);   // hairs over skin, not a block
    }
    return c;
}

// Strands running down a hair or beard shell (u once round it, wrapping at 1; v down
// it): fine streaks in clumps, darker between them, with a sheen where the strands
// catch the light.
rgb strands(rgb base, double u, double v, double gloss) {
    const double fine = tile_fbm(u * 96, v * 5, 96, 3, 821), clump = tile_noise(u * 14, v * 1.6, 14, 823);
    const double s = 0.45 + 0.75 * fine * (0.6 + 0.8 * clump);
    const double sheen = 0.8 * gloss * std::exp(-std::pow((v - 0.34) / 0.11, 2)) * (0.3 + 0.7 * fine);
    return base * (s * (0.85 + 0.15 * v)) + rgb{80, 68, 52} * sheen;
}

// The texture: the skin grid above (rows 0 to 191), then the shells side by side below:
// dark hair, fair hair, beard.
constexpr int skin_rows = 192, shell_top = 192, shell_rows = 64;
constexpr int hair_width = 96, beard_left = 192;
const rgb hair_colour[2] = {{64, 32, 14}, {196, 150, 70}};
const rgb beard_colour{84, 44, 20};   // the dark hair's brown

// The light the texture carries: a lamp above and to one side of the camera, falling on
// the eight heads' average skin. The engine lights from the camera alone, which shows
// the outline but flattens the face; this gives the sockets, the nose, the cheekbones
// and the jaw their modelling.
double key_light(double a, double b) {
    auto at = [](double a, double b) {
        vec3 sum;
        for (const person& p : people) sum = sum + bare_skin(p, a, b) * size_of(p);
        return sum;
    };
    constexpr double e = 0.01;
    const vec3 n = cross(at(a + e, b) - at(a - e, b), at(a, b + e) - at(a, b - e));
    const double len = std::sqrt(dot(n, n));
    if (len <= 0) return 1.0;
    const vec3 lamp{-0.40, -0.72, 0.56};
    const double d = dot(n, lamp) / (len * std::sqrt(dot(lamp, lamp)));
    // The sign of the grid's cross product: outward is away from the origin.
    const double outward = dot(n, at(a, b)) > 0 ? 1.0 : -1.0;
    // Wrapped round the form and never below three fifths, so the far side is shaded, not
    // stained.
    return 0.60 + 0.50 * std::max(0.0, (d * outward + 0.25) / 1.25);
}

// A cool light from behind on the sides of the head, where the engine's light from the
// camera fades to black, so that the outline stays against the black around it.
rgb rim_light(rgb c, double a) {
    const double aa = std::abs(a), r = smoothstep(1.1, 1.65, aa) * (1.0 - smoothstep(2.3, 2.9, aa));
    return {c.r * (1.0 + 0.22 * r), c.g * (1.0 + 0.3 * r), c.b * (1.0 + 0.55 * r)};
}

canvas face_texture() {
    canvas c(T, T);
    constexpr int ss = 3;   // samples per texel side
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) {
            const double n1 = tile_noise(x / 2.0, y / 2.0, 128, 811), n2 = tile_noise(x / 6.0, y / 6.0, 42, 813);
            if (y >= shell_top) {
                const double v = (y - shell_top + 0.5) / shell_rows;
                // Toward its edges a shell takes on the skin's colour, so that hair meets
                // skin softly, as it thins, rather than in a cut-out line.
                // (Shells are lit a little less than the skin: the colour makes up for it.)
                const rgb edge_skin = skin_colour * 0.9 + rgb{10, 10, 10};
                if (x < 2 * hair_width) {
                    // Strands as fine at the back of the head as at the front.
                    const int k = x / hair_width;
                    const double a = shell_longitude_at((x % hair_width + 0.5) / (hair_width - 1) * HL);
                    // The strands end at different lengths, the last rows mostly skin, so
                    // the hairline is a fringe of tips rather than the shell's edge.
                    const double u = a / (2 * pi) + 0.5, tip = tile_fbm(u * 40, 0.5, 40, 2, 829);
                    const double bare = smoothstep(-0.03, 0.06, v - (0.84 + 0.12 * tip));
                    c.at(x, y) = rim_light(mix(strands(hair_colour[k], u, v, 1.0), edge_skin, 0.5 * bare + 0.4 * smoothstep(0.92, 1.0, v)), a);
                } else {
                    // Strands as the hair's, shorter.
                    const double u = (x - beard_left + 0.5) / (T - beard_left);
                    rgb bc = strands(beard_colour, u * 0.5, v, 0.2);
                    const double edge = std::max({1.0 - smoothstep(0.0, 0.1, v), 1.0 - smoothstep(0.0, 0.07, u), 1.0 - smoothstep(0.0, 0.07, 1.0 - u)});
                    c.at(x, y) = mix(bc, edge_skin, 0.4 * edge);
                }
                continue;
            }
            rgb sum;
            double unlit = 0;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    const double a = longitude((x + (sx + 0.5) / ss) / T * NL);
                    const double b = ring_latitude((y + (sy + 0.5) / ss) / (skin_rows - 1) * (NR + 1));
                    double u = 0;
                    sum = sum + paint(a, b, n1, n2, &u);
                    unlit += u / (ss * ss);
                }
            const double a = longitude((x + 0.5) / T * NL), b = ring_latitude((y + 0.5) / (skin_rows - 1) * (NR + 1));
            c.at(x, y) = rim_light(warm_shade(sum * (1.0 / (ss * ss)), key_light(a, b) + (1.0 - key_light(a, b)) * unlit), a);
        }
    return c;
}

// One face's vertices in the mesh's order: the skin (crown, rings top down, the point
// under the neck), the dark and the fair hair shells (crown, rings), the beard shell.
struct layout {
    static constexpr int hair0 = NR * NL + 2, hair_count = 1 + HR * HL;   // the skin first, from 0
    static constexpr int beard = hair0 + 2 * hair_count, total = beard + BL * BR;
};

template <typename Skin, typename Hair, typename Beard>
std::vector<vec3> vertices_of(Skin&& skin, Hair&& hair, Beard&& beard) {
    std::vector<vec3> v;
    v.push_back(skin(0.0, pi / 2));
    for (int j = 1; j <= NR; ++j)
        for (int i = 0; i < NL; ++i) v.push_back(skin(longitude(i), ring_latitude(j)));
    v.push_back(skin(0.0, -pi / 2));
    for (int k = 0; k < 2; ++k) {
        v.push_back(hair(k, 0.0, 0));
        for (int r = 1; r <= HR; ++r)
            for (int i = 0; i < HL; ++i) v.push_back(hair(k, shell_longitude(i), r));
    }
    for (int r = 0; r < BR; ++r)
        for (int i = 0; i < BL; ++i) v.push_back(beard(i, r));
    return v;
}

vec3 direction(double a, double b) { return {-std::sin(a) * std::cos(b), -std::cos(a) * std::cos(b), std::sin(b)}; }

}  // namespace

scene_files make_face_scene() {
    // A neutral sphere orients the triangles (every part's front faces outward).
    const person& bearded = people[4];
    const std::vector<vec3> ball = vertices_of(
        [](double a, double b) { return direction(a, b) * 500.0; },
        [](int, double a, int r) { return direction(a, pi / 2 - (pi / 2 - hairline(std::abs(a))) * r / HR) * 520.0; },
        [&](int i, int r) {
            const double a = beard_longitude(bearded, i);
            return direction(a, beard_latitude(bearded, a, r)) * 520.0;
        });
    mesh_builder mb;
    for (const vec3& q : ball) mb.vertex(q);
    const vec3 centre{0, 0, 0};
    auto ring = [](int j, int i) { return 1 + (j - 1) * NL + ((i % NL) + NL) % NL; };
    auto tex = [&](int j, int i) {   // column NL duplicates column 0 at the seam
        return mb.uv(static_cast<double>(i) / NL * T, static_cast<double>(j) / (NR + 1) * (skin_rows - 1), T);
    };
    const int crown = 0, under = 1 + NR * NL;
    for (int i = 0; i < NL; ++i) {
        mb.tri_from(crown, ring(1, i), ring(1, i + 1), tex(0, i), tex(1, i), tex(1, i + 1), centre);
        mb.tri_from(under, ring(NR, i + 1), ring(NR, i), tex(NR + 1, i), tex(NR, i + 1), tex(NR, i), centre);
    }
    for (int j = 1; j < NR; ++j)
        for (int i = 0; i < NL; ++i) {
            mb.tri_from(ring(j, i), ring(j + 1, i), ring(j + 1, i + 1), tex(j, i), tex(j + 1, i), tex(j + 1, i + 1), centre);
            mb.tri_from(ring(j, i), ring(j + 1, i + 1), ring(j, i + 1), tex(j, i), tex(j + 1, i + 1), tex(j, i + 1), centre);
        }
    for (int k = 0; k < 2; ++k) {
        const int base = layout::hair0 + k * layout::hair_count;
        auto at = [&](int r, int i) { return r == 0 ? base : base + 1 + (r - 1) * HL + ((i % HL) + HL) % HL; };
        auto htex = [&](int r, int i) {
            return mb.uv(k * hair_width + static_cast<double>(i) / HL * (hair_width - 1), shell_top + static_cast<double>(r) / HR * (shell_rows - 1), T);
        };
        for (int i = 0; i < HL; ++i) mb.tri_from(at(0, 0), at(1, i), at(1, i + 1), htex(0, i), htex(1, i), htex(1, i + 1), centre);
        for (int r = 1; r < HR; ++r)
            for (int i = 0; i < HL; ++i) {
                mb.tri_from(at(r, i), at(r + 1, i), at(r + 1, i + 1), htex(r, i), htex(r + 1, i), htex(r + 1, i + 1), centre);
                mb.tri_from(at(r, i), at(r + 1, i + 1), at(r, i + 1), htex(r, i), htex(r + 1, i + 1), htex(r, i + 1), centre);
            }
    }
    {
        auto at = [](int r, int i) { return layout::beard + r * BL + i; };
        auto btex = [&](int r, int i) {
            return mb.uv(beard_left + static_cast<double>(i) / (BL - 1) * (T - beard_left - 1), shell_top + static_cast<double>(r) / (BR - 1) * (shell_rows - 1), T);
        };
        for (int r = 0; r + 1 < BR; ++r)
            for (int i = 0; i + 1 < BL; ++i) {
                mb.tri_from(at(r, i), at(r + 1, i), at(r + 1, i + 1), btex(r, i), btex(r + 1, i), btex(r + 1, i + 1), centre);
                mb.tri_from(at(r, i), at(r + 1, i + 1), at(r, i + 1), btex(r, i), btex(r + 1, i + 1), btex(r, i + 1), centre);
            }
    }
    const dat_mesh m = mb.finish();
    const int nv = layout::total;

    // The eight people, and for each vertex whether that face shows it (skin it has
    // not sunk under hair, a shell it has not gathered).
    std::vector<std::vector<vec3>> heads;
    std::vector<std::vector<bool>> shows;
    for (const person& p : people) {
        const std::vector<vec3> v = vertices_of([&](double a, double b) { return skin_point(p, a, b); },
                                                [&](int k, double a, int r) { return hair_point(p, k, a, r); },
                                                [&](int i, int r) { return beard_point(p, i, r); });
        const std::vector<vec3> bare = vertices_of([&](double a, double b) { return bare_skin(p, a, b); },
                                                   [&](int, double, int) { return vec3{}; }, [&](int, int) { return vec3{}; });
        std::vector<vec3> out;
        std::vector<bool> seen;
        for (int k = 0; k < nv; ++k) {
            out.push_back(placed(p, v[k]));
            if (k < layout::hair0)
                seen.push_back(dot(v[k], v[k]) > 0.98 * dot(bare[k], bare[k]));
            else if (k < layout::beard)
                seen.push_back(has_hair(p, (k - layout::hair0) / layout::hair_count));
            else
                seen.push_back(p.beard > 0);
        }
        heads.push_back(out);
        shows.push_back(seen);
    }

    // The shown head is never seen (the morph overwrites it before the first frame);
    // only the lengths of its normals count, which divide the lighting of every key
    // face. Each vertex is where the faces that show it put it on average, a little
    // further out, so that a face turned to the camera gets about +55 of the +127 the
    // engine can add and keeps its colours; hair is lit a little less, or a dark head
    // of hair goes grey.
    constexpr double grow = 1.18, hair_grow = 1.30;
    std::vector<dat_vertex> shown_vertices;
    for (int k = 0; k < nv; ++k) {
        vec3 sum;
        int n = 0;
        for (int f = 0; f < 8; ++f)
            if (shows[f][k]) sum = sum + heads[f][k] + vec3{0, 0, drop}, ++n;
        if (n == 0)
            for (int f = 0; f < 8; ++f) sum = sum + heads[f][k] + vec3{0, 0, drop}, ++n;
        const vec3 q = sum * ((k < layout::hair0 ? grow : hair_grow) / n) - vec3{0, 0, drop};
        shown_vertices.push_back({static_cast<int>(std::lround(q.x)), static_cast<int>(std::lround(q.y)), static_cast<int>(std::lround(q.z))});
    }
    auto rounded = [](const std::vector<vec3>& v) {
        std::vector<dat_vertex> out;
        for (const vec3& q : v) out.push_back({static_cast<int>(std::lround(q.x)), static_cast<int>(std::lround(q.y)), static_cast<int>(std::lround(q.z))});
        return out;
    };

    dat_writer w;
    for (int f = 0; f < 8; ++f) w.vertices("FACE" + std::to_string(f) + ".RPT", rounded(heads[f]));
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
