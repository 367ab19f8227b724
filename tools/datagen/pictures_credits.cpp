// The nine name plates that rise out of the water: a handle in bevelled letters with a
// coloured glow and the member's role beneath, bright on black. The water effect
// sharpens them out of a blur and then presses their brightness into the water as a
// ripple, so they are drawn to read well at both.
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
    rgb top, bottom, glow;
};

const palette palettes[9] = {
    {{255, 236, 170}, {235, 120, 30}, {255, 110, 20}},
    {{200, 240, 255}, {40, 130, 255}, {30, 90, 255}},
    {{220, 255, 200}, {60, 190, 70}, {40, 200, 60}},
    {{255, 210, 250}, {200, 60, 200}, {210, 40, 220}},
    {{255, 250, 200}, {230, 190, 30}, {220, 160, 10}},
    {{200, 255, 250}, {30, 190, 190}, {20, 200, 200}},
    {{255, 215, 215}, {230, 50, 60}, {240, 40, 40}},
    {{235, 225, 255}, {120, 90, 255}, {100, 70, 255}},
    {{255, 255, 255}, {150, 170, 200}, {140, 170, 255}},
};

// Pastes a coverage field into a larger one at (ox, oy).
void paste(field& dst, const field& src, int ox, int oy) {
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            const int dx = ox + x, dy = oy + y;
            if (dx >= 0 && dy >= 0 && dx < dst.width() && dy < dst.height())
                dst.at(dx, dy) = std::max(dst.at(dx, dy), src.at(x, y));
        }
}

}  // namespace

std::vector<unsigned char> make_credit_plate(const credit& c) {
    const int w = c.width;
    const palette& pal = palettes[&c - credits];
    // Handle on rows 3..32, role on rows 34..44: rows 0 and 47 stay dark, since the
    // blurred levels are cleared there.
    const int name_size = fit_text_size(c.handle, font_face::sans_bold, w - 10, 27);
    const field name = render_text(c.handle, font_face::sans_bold, name_size);
    const int role_size = fit_text_size(c.role, font_face::sans_condensed_bold, w - 14, 10);
    const field role = render_text(c.role, font_face::sans_condensed_bold, role_size);

    field name_cov(w, rows), role_cov(w, rows);
    const int ny = 4 + (27 - name.height()) / 2;
    paste(name_cov, name, (w - name.width()) / 2, ny);
    paste(role_cov, role, (w - role.width()) / 2, 35 + (10 - role.height()) / 2);

    field glow = name_cov;
    glow.box_blur(3, 3, false);
    field role_glow = role_cov;
    role_glow.box_blur(2, 2, false);

    canvas out(w, rows);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < w; ++x) {
            rgb p = pal.glow * std::min(1.0, glow.at(x, y) * 1.6) * 0.85 + pal.glow * (role_glow.at(x, y) * 0.6);
            const double a = name_cov.at(x, y);
            if (a > 0) {
                // Vertical gradient plus a bevel: light where the letter's edge faces the
                // top left, shade where it faces the bottom right.
                const double t = std::clamp((y - ny) / static_cast<double>(name.height()), 0.0, 1.0);
                rgb face = mix(pal.top, pal.bottom, t);
                const double gx = name_cov.get(x + 1, y) - name_cov.get(x - 1, y);
                const double gy = name_cov.get(x, y + 1) - name_cov.get(x, y - 1);
                const double bevel = std::clamp(1.0 + 0.45 * (gx + gy), 0.55, 1.45);
                face = face * bevel;
                p = mix(p, face, a);
            }
            const double r = role_cov.at(x, y);
            if (r > 0) p = mix(p, rgb{235, 235, 240}, r);
            // The glow fades out before the top and bottom rows, which every blurred
            // level holds at 0, so the sharp level does not flash a bright edge.
            const double edge = std::clamp(std::min(y, rows - 1 - y) / 4.0, 0.0, 1.0);
            out.at(x, y) = p * edge;
        }
    return out.planar();
}
