// Title pictures, the zoom-blur picture, the particle and the 16x16 font.
#include <algorithm>
#include <cmath>

#include "datagen.h"
#include "pcg.h"
#include "raster.h"
#include "renders.h"
#include "text_render.h"

namespace {

constexpr int W = 320, H = 200;

void paste(field& dst, const field& src, int ox, int oy) {
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            const int dx = ox + x, dy = oy + y;
            if (dx >= 0 && dy >= 0 && dx < dst.width() && dy < dst.height())
                dst.at(dx, dy) = std::max(dst.at(dx, dy), src.at(x, y));
        }
}

// Text centred on (cx, cy) at the largest size that fits max_w x max_h.
field centred_text(const char* text, font_face face, int cx, int cy, int max_w, int max_h) {
    const field t = render_text(text, face, fit_text_size(text, face, max_w, max_h));
    field out(W, H);
    paste(out, t, cx - t.width() / 2, cy - t.height() / 2);
    return out;
}

// The letters grown by `r` pixels (a disc), shifted by (sx, sy), with a softened edge.
field grown(const field& letters, double r, int sx, int sy) {
    field g(W, H);
    const int n = static_cast<int>(std::ceil(r));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int dy = -n; dy <= n; ++dy)
                for (int dx = -n; dx <= n; ++dx)
                    if (dx * dx + dy * dy <= r * r) g.at(x, y) = std::max(g.at(x, y), letters.get(x + dx - sx, y + dy - sy));
    g.box_blur(1, 1, false);
    return g;
}

}  // namespace

// Title that the plasmas add to every channel. Adding can only brighten, so darkness is
// what adds nothing: the letters are chrome made of light (the upper half of each one
// saturates to white, the lower half adds less, so the plasma tints it, brightening
// again toward the foot), set in a plate lifted a little, out of which a thin ring round
// each letter and a drop shadow to its lower right add next to nothing. Wherever the
// plasma runs, ring and shadow read as a darker outline and shadow between the white
// letter and the plate, a tight one, so the letter reads as drawn with a double
// outline rather than blurred; a bevel round each letter's edge, lit from the upper
// left, chisels it. Low on the right a white sun glows in a halo. The logo mirrors
// the bottom-right 128x128 of this picture (turned over, as a sphere seen from the
// front: the middle, at (255, 135), is what a face turned to the camera shows), so the
// sun, round that middle, is the light on its front faces, falling off smoothly (a hard
// edge would draw staircases across the logo) to the plasma round it, which the logo's
// texture darkens toward its edges, and the halo is the bright rim at those edges.
// Nowhere does it add less than 3: the plasma's green sum dips to -3 where its wave
// tables go negative, and a negative sum, stored as its low 8 bits, would show as a
// speck of bright green.
std::vector<unsigned char> make_image1() {
    constexpr double floor_level = 3, plate_level = 60;
    const field title = centred_text("QUILLON", font_face::serif_bold, 160, 44, 272, 58);
    const field sub = centred_text("lanterna", font_face::serif_bold, 70, 172, 104, 22);
    field letters(W, H);
    int top = H, bottom = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            letters.at(x, y) = std::max(title.at(x, y), sub.at(x, y));
            if (title.at(x, y) > 0.5) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    const field ring = grown(letters, 2.8, 0, 0), shadow = grown(letters, 2.0, 4, 4), plate = grown(letters, 6.0, 1, 1);
    // A bevel round each letter's edge: the letters softened over a few pixels give
    // the slope of a chiselled face, lit from the upper left.
    field soft = letters;
    soft.box_blur(2, 2, false);
    std::vector<unsigned char> out(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The sun: a glowing orb whose light falls off smoothly from its middle, so
            // the metal that mirrors it shades from white to the plasma without a step,
            // and a halo round it.
            const double d2 = (x - 255.0) * (x - 255.0) + (y - 135.0) * (y - 135.0);
            const double halo = (std::sqrt(d2) - 44.0) / 5.0;
            const double sky = 250.0 * std::exp(-d2 / (2 * 11.0 * 11.0)) + 25.0 * std::exp(-std::sqrt(d2) / 22.0) +
                               75.0 * std::exp(-halo * halo);
            double fill = 255;
            if (title.at(x, y) > 0) {
                const double t = (y - top) / double(std::max(1, bottom - top));
                fill = t < 0.5 ? 255.0 : 140.0 + 115.0 * (t - 0.5) / 0.5;
            }
            const double lit = (soft.get(x + 1, y + 1) - soft.get(x - 1, y - 1)) * 0.5;   // > 0 facing up-left
            fill = std::clamp(fill + 900.0 * lit, 40.0, 255.0);
            const double cut = std::clamp(std::max(ring.at(x, y), shadow.at(x, y)), 0.0, 1.0);
            const double around = floor_level + (sky + plate_level * std::clamp(plate.at(x, y), 0.0, 1.0)) * (1.0 - cut);
            const double a = letters.at(x, y);
            out[y * W + x] = to_byte(std::max(floor_level, fill * a + around * (1.0 - a)));
        }
    return out;
}

std::vector<unsigned char> make_zoccola() {
    canvas c(W, H);
    pcg32 rng(9001);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double t = y / double(H - 1);
            rgb sky = t < 0.62 ? mix(rgb{8, 6, 30}, rgb{70, 30, 110}, t / 0.62)
                               : mix(rgb{200, 80, 70}, rgb{20, 10, 30}, (t - 0.62) / 0.38);
            const double haze = std::exp(-std::pow((t - 0.62) * 9.0, 2));
            sky = sky + rgb{255, 140, 60} * (0.55 * haze);
            c.at(x, y) = sky;
        }
    for (int i = 0; i < 320; ++i) {
        const int x = rng.below(W), y = rng.below(110);
        const double b = rng.range(80, 255) * (1.0 - y / 130.0);
        c.add(x, y, rgb{b, b, b * 1.1});
        if (b > 220) {
            for (int d = 1; d <= 2; ++d) {
                const double k = b * 0.35 / d;
                c.add(x + d, y, {k, k, k});
                c.add(x - d, y, {k, k, k});
                c.add(x, y + d, {k, k, k});
                c.add(x, y - d, {k, k, k});
            }
        }
    }
    // Far mountains in the glow of the sunset, then the near range dark against it.
    for (int x = 0; x < W; ++x) {
        const double ridge = 120 + 12 * tile_fbm(x / 30.0, 0.3, 8, 5, 9003) + 4 * std::sin(x * 0.045 + 1.0);
        for (int y = static_cast<int>(ridge); y < H; ++y) {
            const double d = std::min(1.0, (y - ridge) / 20.0);
            c.at(x, y) = mix(c.at(x, y), rgb{110, 45, 85}, 0.3 + 0.4 * d);
        }
    }
    for (int x = 0; x < W; ++x) {
        const double ridge = 128 + 14 * tile_fbm(x / 40.0, 0.5, 8, 5, 9002) + 6 * std::sin(x * 0.03);
        for (int y = static_cast<int>(ridge); y < H; ++y) {
            const double d = (y - ridge) / (H - ridge);
            c.at(x, y) = mix(rgb{40, 18, 45}, rgb{6, 4, 12}, std::min(1.0, d * 1.5));
        }
    }
    const field title = centred_text("QUILLON", font_face::serif_bold, 160, 70, 290, 62);
    field glow = title;
    glow.box_blur(4, 3, false);
    // A dark outline and a drop shadow under the chrome, so the letters stand off the sky.
    const field outline = grown(title, 1.6, 0, 0);
    field shadow = grown(title, 1.0, 3, 4);
    shadow.box_blur(1, 2, false);
    // The credit in the title's serif, large enough to read as part of the card, over a
    // soft dark shadow that lifts it off the sky.
    const field sub = centred_text("a lanterna production", font_face::serif_bold, 160, 114, 236, 20);
    field sub_shadow(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) sub_shadow.at(x, y) = sub.get(x - 1, y - 2);
    sub_shadow.box_blur(2, 2, false);
    int top = H, bottom = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (title.at(x, y) > 0.5) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            rgb p = c.at(x, y) + rgb{255, 150, 60} * (glow.at(x, y) * 0.9);
            p = mix(p, rgb{8, 4, 18}, std::min(1.0, std::max(0.75 * shadow.at(x, y), outline.at(x, y))));
            const double a = title.at(x, y);
            if (a > 0) {
                // Chrome: sky reflected in the upper half, a hard horizon line, warm ground below.
                const double t = std::clamp((y - top) / double(std::max(1, bottom - top)), 0.0, 1.0);
                rgb chrome = t < 0.5 ? mix(rgb{235, 240, 255}, rgb{110, 130, 210}, t / 0.5)
                                     : mix(rgb{255, 200, 120}, rgb{255, 250, 220}, (t - 0.5) / 0.5);
                const double gx = title.get(x + 1, y) - title.get(x - 1, y);
                const double gy = title.get(x, y + 1) - title.get(x, y - 1);
                chrome = chrome * std::clamp(1.0 + 0.5 * (gx + gy), 0.5, 1.5);
                p = mix(p, chrome, a);
            }
            p = mix(p, rgb{10, 5, 20}, std::min(1.0, 0.8 * sub_shadow.at(x, y)));
            const double ts = std::clamp((y - 105) / 18.0, 0.0, 1.0);
            p = mix(p, mix(rgb{255, 248, 230}, rgb{255, 190, 120}, ts), sub.at(x, y));
            c.at(x, y) = p;
        }
    return c.planar();
}

// The zoom blur's picture is rendered (tools/art/zblur.pov): only its planes are laid
// out here.
std::vector<unsigned char> make_black() { return render_planar("zblur", W, H); }

// Particle of the dune effect: the first 64 bytes, read as an 8x8 block, are a small
// bright spark with a faint halo, so the 3600 that the effect adds each frame stay a
// field of separate lights that glow a little where they crowd, rather than merging
// into a band; the rest of the 16x16 file is unused and stays 0.
std::vector<unsigned char> make_luceuni() {
    std::vector<unsigned char> out(256, 0);
    for (int r = 0; r < 8; ++r)
        for (int q = 0; q < 8; ++q) {
            const double d2 = (r - 3.5) * (r - 3.5) + (q - 3.5) * (q - 3.5);
            out[8 * r + q] = to_byte(std::max(0.0, 115.0 * std::exp(-d2 / 1.2) + 30.0 * std::exp(-d2 / 5.0) - 5.0));
        }
    return out;
}

// 128 glyphs of 16x16 in one 2048-wide strip: glyph c occupies columns 16c..16c+15.
std::vector<unsigned char> make_font() {
    constexpr int cells = 128, cw = 16, ch = 16, stride = cells * cw;
    std::vector<unsigned char> out(stride * ch, 0);
    for (unsigned c = 33; c < 127; ++c) {
        const field g = render_cell_glyph(c, font_face::mono_bold, 15, cw, ch, 12);
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) out[y * stride + c * cw + x] = to_byte(g.at(x, y) * 255.0);
    }
    return out;
}
