// The nine name plates that rise out of the water: a handle in slender bevelled letters
// and the member's role beneath, on black. The water effect sharpens them out of a blur,
// adds them over the water, and then presses their grey level into the heights as a
// ripple. That imprint acts as a push that keeps raising the surface until the waves
// from its edges meet, so a plate's brightness summed over its area decides how high the
// water climbs: bold glowing letters drove it into broad plateaus that shift the bed by
// a hundred pixels and more. Regular-weight letters a little under full light, without
// a glow, read well over the water and sink as rings.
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

struct palette {
    rgb top, bottom;
};

const palette palettes[9] = {
    {{255, 236, 170}, {235, 120, 30}},  {{200, 240, 255}, {40, 130, 255}}, {{220, 255, 200}, {60, 190, 70}},
    {{255, 210, 250}, {200, 60, 200}},  {{255, 250, 200}, {230, 190, 30}}, {{200, 255, 250}, {30, 190, 190}},
    {{255, 215, 215}, {230, 50, 60}},   {{235, 225, 255}, {120, 90, 255}}, {{215, 235, 255}, {110, 140, 210}},
};

// How much of full light the letters carry, and the role line: bright enough over the
// water, light enough that the imprint stays a ripple.
constexpr double name_light = 0.8, role_light = 0.9;
// The most grey a plate may carry on average: a short name set large packs its letters
// more densely than a long one, so it is set smaller until it fits (and only dimmed if
// even the smallest size would not).
constexpr double grey_budget = 18.0;
constexpr int smallest_name = 16;

// Pastes a coverage field into a larger one at (ox, oy).
void paste(field& dst, const field& src, int ox, int oy) {
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            const int dx = ox + x, dy = oy + y;
            if (dx >= 0 && dy >= 0 && dx < dst.width() && dy < dst.height())
                dst.at(dx, dy) = std::max(dst.at(dx, dy), src.at(x, y));
        }
}

// The plate with its name at `name_size` pixels.
canvas draw_plate(const credit& c, int name_size) {
    const int w = c.width;
    const palette& pal = palettes[&c - credits];
    // Handle on rows 3..32, role on rows 34..44: rows 0 and 47 stay dark, since the
    // blurred levels are cleared there.
    const field name = render_text(c.handle, font_face::sans, name_size);
    const int role_size = fit_text_size(c.role, font_face::sans_condensed_bold, w - 14, 10);
    const field role = render_text(c.role, font_face::sans_condensed_bold, role_size);

    field name_cov(w, rows), role_cov(w, rows);
    const int ny = 4 + (27 - name.height()) / 2;
    paste(name_cov, name, (w - name.width()) / 2, ny);
    paste(role_cov, role, (w - role.width()) / 2, 35 + (10 - role.height()) / 2);

    canvas out(w, rows);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < w; ++x) {
            rgb p{0, 0, 0};
            const double a = name_cov.at(x, y);
            if (a > 0) {
                // Vertical gradient plus a bevel: light where the letter's edge faces the
                // top left, shade where it faces the bottom right.
                const double t = std::clamp((y - ny) / static_cast<double>(name.height()), 0.0, 1.0);
                rgb face = mix(pal.top, pal.bottom, t);
                const double gx = name_cov.get(x + 1, y) - name_cov.get(x - 1, y);
                const double gy = name_cov.get(x, y + 1) - name_cov.get(x, y - 1);
                const double bevel = std::clamp(1.0 + 0.45 * (gx + gy), 0.55, 1.45);
                face = face * (bevel * name_light);
                p = mix(p, face, a);
            }
            const double r = role_cov.at(x, y);
            if (r > 0) p = mix(p, pal.top * role_light, r);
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
    int size = fit_text_size(c.handle, font_face::sans, c.width - 10, 27);
    canvas plate = draw_plate(c, size);
    while (size > smallest_name && mean_grey(plate.planar()) > grey_budget) plate = draw_plate(c, --size);
    const double grey = mean_grey(plate.planar());
    if (grey > grey_budget)
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < c.width; ++x) plate.at(x, y) = plate.at(x, y) * (grey_budget / grey);
    return plate.planar();
}
