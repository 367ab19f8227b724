// Title pictures, the zoom-blur picture, the particle and the 16x16 font.
#include <algorithm>
#include <cmath>

#include "datagen.h"
#include "pcg.h"
#include "raster.h"
#include "text_render.h"

namespace {

constexpr int W = 320, H = 200;
constexpr double pi = 3.14159265358979323846;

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

}  // namespace

// Grey title that the plasmas add to every channel: soft letters and a halo, so the
// plasma stays visible through them.
std::vector<unsigned char> make_image1() {
    field title = centred_text("QUILLON", font_face::sans_bold, 160, 92, 280, 70);
    field halo = title;
    halo.box_blur(6, 3, false);
    field soft = title;
    soft.box_blur(1, 2, false);
    const field sub = centred_text("lanterna", font_face::sans_condensed_bold, 160, 142, 120, 18);
    std::vector<unsigned char> out(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double v = 95.0 * soft.at(x, y) + 70.0 * halo.at(x, y) + 70.0 * sub.at(x, y);
            out[y * W + x] = to_byte(v);
        }
    return out;
}

// Still title picture that the logo scene fades into out of white: chrome letters over
// a dusk sky with a starfield and a glowing horizon.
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
    for (int i = 0; i < 160; ++i) {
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
    // Mountains against the horizon.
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
    const field sub = centred_text("a  lanterna  production", font_face::sans_condensed_bold, 160, 118, 200, 14);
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
            p = mix(p, rgb{255, 230, 210}, sub.at(x, y));
            c.at(x, y) = p;
        }
    return c.planar();
}

// Zoom-blur source: bright coloured shapes on black. The effect adds (byte >> 4) - 8 per
// frame at ever stronger magnification, so channels above 143 brighten, black darkens,
// and shapes near the centre are dragged out into streaks.
std::vector<unsigned char> make_black() {
    canvas c(W, H);
    pcg32 rng(31337);
    auto glow_dot = [&](double cx, double cy, double r, rgb col) {
        const int e = static_cast<int>(r * 2.5) + 1;
        for (int dy = -e; dy <= e; ++dy)
            for (int dx = -e; dx <= e; ++dx) {
                const double d = std::hypot(dx, dy) / r;
                const double k = d < 1 ? 1.0 : std::exp(-(d - 1) * 2.5);
                if (k < 0.02) continue;
                const int x = static_cast<int>(cx) + dx, y = static_cast<int>(cy) + dy;
                if (x < 0 || y < 0 || x >= W || y >= H) continue;
                rgb& p = c.at(x, y);
                p = rgb{std::max(p.r, col.r * k), std::max(p.g, col.g * k), std::max(p.b, col.b * k)};
            }
    };
    // Rings of lights around the zoom centre, each ring its own colour.
    const rgb ring_colours[4] = {{255, 230, 90}, {90, 200, 255}, {255, 90, 200}, {140, 255, 120}};
    for (int ring = 0; ring < 4; ++ring) {
        const double radius = 26.0 + ring * 24.0;
        const int n = 10 + ring * 6;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * pi * i / n + ring * 0.4;
            glow_dot(160 + std::cos(a) * radius * 1.3, 100 + std::sin(a) * radius, 2.0 + ring * 0.4, ring_colours[ring]);
        }
    }
    for (int i = 0; i < 90; ++i)
        glow_dot(rng.range(0, W), rng.range(0, H), rng.range(0.8, 1.8), rgb{rng.range(180, 255), rng.range(180, 255), 255});
    const field word = centred_text("LANTERNA", font_face::sans_bold, 160, 100, 150, 26);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (word.at(x, y) > 0) c.at(x, y) = mix(c.at(x, y), rgb{255, 255, 255}, word.at(x, y));
    return c.planar();
}

// Particle of the dune effect: the first 64 bytes, read as an 8x8 block, are a soft
// round light; the rest of the 16x16 file is unused and stays 0.
std::vector<unsigned char> make_luceuni() {
    std::vector<unsigned char> out(256, 0);
    for (int r = 0; r < 8; ++r)
        for (int q = 0; q < 8; ++q) {
            const double d2 = (r - 3.5) * (r - 3.5) + (q - 3.5) * (q - 3.5);
            out[8 * r + q] = to_byte(std::max(0.0, 120.0 * std::exp(-d2 / 3.2) - 4.0));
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
