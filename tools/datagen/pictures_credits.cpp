// The nine name plates that rise out of the water: a handle in bold capitals in warm
// colours, pale gold at the top to orange-red at the foot, bevelled white
// where an edge faces the light and deep red where it turns away, and the member's role
// beneath in the same face, on black. The water effect sharpens them out of a blur,
// adds them over the water, and then presses their grey level into the heights as a
// ripple. That imprint acts as a push that keeps raising the surface until the waves
// from its edges meet, so a plate's brightness summed over its area decides how high
// the water climbs: bold glowing letters at full light drove it into broad plateaus
// that shift the bed by a hundred pixels and more. Warm saturated colours read bright
// on the teal water for little grey, and a cap on each plate's mean grey keeps the
// imprint a ring of ripples.
#include <algorithm>
#include <cmath>

#include "datagen.h"
#include "raster.h"
#include "text_render.h"

const credit credits[9] = {
    {"pelkor.raw", 237, "PELKOR", "code  \xb7  engine"},
    {"vandri.raw", 124, "VANDRI", "music"},
    {"sobtu.raw", 224, "SOBTU", "graphics  \xb7  textures"},
    {"quenel.raw", 188, "QUENEL", "3d models"},
    {"ravmi.raw", 158, "RAVMI", "code  \xb7  effects"},
    {"tozka.raw", 116, "TOZKA", "pixels"},
    {"lurpen.raw", 185, "LURPEN", "design  \xb7  sync"},
    {"gefwa.raw", 224, "GEFWA", "sound  \xb7  tracker"},
    {"ibrok.raw", 124, "IBROK", "organiser"},
};

namespace {

constexpr int rows = 48;

// The role line: small, so it is bright to read on the water.
constexpr rgb role_colour{255, 196, 130};
// The most grey a plate may carry on average: a short name set large packs its letters
// more densely than a long one, so it is set smaller until it fits (and only dimmed if
// even the smallest size would not).
constexpr double grey_budget = 18.0;
constexpr int smallest_name = 16;
constexpr font_face face = font_face::sans_bold;

// Pastes a coverage field into a larger one at (ox, oy).
void paste(field& dst, const field& src, int ox, int oy) {
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            const int dx = ox + x, dy = oy + y;
            if (dx >= 0 && dy >= 0 && dx < dst.width() && dy < dst.height())
                dst.at(dx, dy) = std::max(dst.at(dx, dy), src.at(x, y));
        }
}

// The letters' colour at height `t` in the letter (0 top, 1 bottom), bevelled by the
// slope (gx, gy) of their relief: light toward the top left.
rgb letter_colour(double t, double gx, double gy) {
    const rgb c = mix(rgb{255, 178, 70}, rgb{235, 62, 22}, t);
    const double bevel = -(gx + gy);
    if (bevel > 0) return mix(c, rgb{255, 240, 215}, std::min(1.0, bevel * 0.9));
    return mix(c, rgb{120, 22, 8}, std::min(1.0, -bevel * 0.7));
}

// The plate with its name at `name_size` pixels.
canvas draw_plate(const credit& c, int name_size) {
    const int w = c.width;
    // Handle on rows 3..32, role on rows 34..44: rows 0 and 47 stay dark, since the
    // blurred levels are cleared there.
    const field name = render_text(c.handle, face, name_size);
    const int role_size = fit_text_size(c.role, face, w - 14, 11);
    const field role = render_text(c.role, face, role_size);

    field name_cov(w, rows), role_cov(w, rows);
    const int ny = 4 + (27 - name.height()) / 2;
    paste(name_cov, name, (w - name.width()) / 2, ny);
    field relief = name_cov;
    relief.box_blur(1, 2, false);
    paste(role_cov, role, (w - role.width()) / 2, 34 + (11 - role.height()) / 2);

    canvas out(w, rows);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < w; ++x) {
            rgb p{0, 0, 0};
            const double a = name_cov.at(x, y);
            if (a > 0) {
                const double t = std::clamp((y - ny) / static_cast<double>(name.height()), 0.0, 1.0);
                const double gx = relief.get(x + 1, y) - relief.get(x - 1, y);
                const double gy = relief.get(x, y + 1) - relief.get(x, y - 1);
                p = mix(p, letter_colour(t, gx, gy), a);
            }
            const double r = role_cov.at(x, y);
            if (r > 0) p = mix(p, role_colour, r);
            // Nothing lit reaches the top and bottom rows, which every blurred level
            // holds at 0, so the sharp level does not flash a bright edge.
            const double edge = std::clamp(std::min(y, rows - 1 - y) / 4.0, 0.0, 1.0);
            out.at(x, y) = p * edge;
        }
    return out;
}

// The mean grey level of planar pixels, as the imprint adds it: (r + g + b) / 3.
double mean_grey(const std::vector<unsigned char>& planes) {
    const std::size_t n = planes.size() / 3;
    double grey = 0;
    for (std::size_t k = 0; k < n; ++k) grey += (planes[k] + planes[n + k] + planes[2 * n + k]) / 3;
    return grey / static_cast<double>(n);
}

}  // namespace

std::vector<unsigned char> make_credit_plate(const credit& c) {
    int size = fit_text_size(c.handle, face, c.width - 10, 27);
    canvas plate = draw_plate(c, size);
    while (size > smallest_name && mean_grey(plate.planar()) > grey_budget) plate = draw_plate(c, --size);
    const double grey = mean_grey(plate.planar());
    if (grey > grey_budget)
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < c.width; ++x) plate.at(x, y) = plate.at(x, y) * (grey_budget / grey);
    return plate.planar();
}
