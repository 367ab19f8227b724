// The on-screen display's drawing. Lines are set once per text and size and kept:
// a note is drawn on every frame it shows.
#include "platform/native/osd_draw.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/command/keys.h"

#ifndef QUILLON_FONT_FILE
// A build can define its own path; font_ready() names whichever path was compiled in when the face
// cannot be read.
#define QUILLON_FONT_FILE "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif

namespace {

// One line of text as coverage, 0 to 255, with its baseline.
struct line_image {
    // w and h are in pixels; coverage holds w * h bytes, row by row from the top with no padding.
    int w = 0, h = 0;
    std::vector<unsigned char> coverage;
};

// The one face and its current size, shared by the functions below without a lock, so drawing has
// to stay on one thread.
struct font {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // Latched after a failed start, so later frames neither retry nor print the message again.
    bool failed = false;
    int size = 0;
    int ascender = 0, height = 0;
    // Keyed by text alone, which is why a change of size has to empty it.
    std::map<std::string, line_image> lines;   // at size
};
font f;

bool font_ready() {
    if (f.face) return true;
    if (f.failed) return false;
    // Assumed failed until both steps succeed: the early returns below then leave the latch set.
    f.failed = true;
    if (FT_Init_FreeType(&f.library) != 0) {
        std::fprintf(stderr, "quillon: no on-screen display: FreeType cannot start\n");
        return false;
    }
    if (FT_New_Face(f.library, QUILLON_FONT_FILE, 0, &f.face) != 0) {
        std::fprintf(stderr, "quillon: no on-screen display: cannot read the font %s (package fonts-dejavu-core)\n",
                     QUILLON_FONT_FILE);
        f.face = nullptr;
        return false;
    }
    f.failed = false;
    return true;
}

// Must run before set_line(), which uses the height and ascender found here. A real change of size
// invalidates every line_image reference handed out earlier.
void font_size(int px) {
    if (px == f.size) return;
    FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(px));
    f.size = px;
    // FreeType's metrics are in 64ths of a pixel, hence the shift by 6; the descender is negative
    // below the baseline, so subtracting it adds to the height.
    f.ascender = static_cast<int>(f.face->size->metrics.ascender >> 6);
    f.height = static_cast<int>((f.face->size->metrics.ascender - f.face->size->metrics.descender) >> 6);
    f.lines.clear();
}

// The next code point of UTF-8 text; a malformed byte stands for itself.
unsigned next_code(const std::string& s, size_t& i) {
    const auto c = static_cast<unsigned char>(s[i++]);
    // The lead byte tells how many continuation bytes follow. For C3 A9, extra is 1 and code
    // starts as 3; the loop makes it 3 * 64 + 41 = 233, which is é.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    unsigned code = extra == 3 ? c & 7u : extra == 2 ? c & 15u : extra == 1 ? c & 31u : c;
    for (; extra > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80; --extra)
        code = code << 6 | (static_cast<unsigned char>(s[i++]) & 63u);
    // extra is left above 0 when the sequence broke off early; the lead byte is then returned. i
    // has moved on by at least one byte either way, so the caller's loop ends.
    return extra == 0 ? code : c;
}

// The reference stays good while other lines are added, since a std::map does not move its
// elements, but only until font_size() clears the map.
const line_image& set_line(const std::string& text) {
    auto found = f.lines.find(text);
    if (found != f.lines.end()) return found->second;
    // Two passes: the width first, then the glyphs into the coverage.
    line_image img;
    img.h = f.height;
    for (int pass = 0; pass < 2; ++pass) {
        int pen = 0;
        FT_UInt previous = 0;
        for (size_t i = 0; i < text.size();) {
            const FT_UInt glyph = FT_Get_Char_Index(f.face, next_code(text, i));
            // Glyph 0 is the font's missing-character glyph: it is drawn like the others but takes
            // no part in kerning.
            if (previous && glyph && FT_HAS_KERNING(f.face)) {
                FT_Vector k;
                if (FT_Get_Kerning(f.face, previous, glyph, FT_KERNING_DEFAULT, &k) == 0) pen += static_cast<int>(k.x >> 6);
            }
            previous = glyph;
            // A glyph that cannot be loaded is skipped without moving the pen, in both passes
            // alike, so the measured width still matches.
            if (FT_Load_Glyph(f.face, glyph, FT_LOAD_RENDER) != 0) continue;
            const FT_GlyphSlot g = f.face->glyph;
            if (pass == 1) {
                const FT_Bitmap& b = g->bitmap;
                for (unsigned y = 0; y < b.rows; ++y) {
                    // bitmap_top counts up from the baseline and rows count down from the line's
                    // top: with an ascender of 15 and a bitmap_top of 12, the glyph starts in row
                    // 3.
                    const int ty = f.ascender - g->bitmap_top + static_cast<int>(y);
                    if (ty < 0 || ty >= img.h) continue;
                    for (unsigned x = 0; x < b.width; ++x) {
                        const int tx = pen + g->bitmap_left + static_cast<int>(x);
                        if (tx < 0 || tx >= img.w) continue;
                        unsigned char& c = img.coverage[static_cast<size_t>(ty) * static_cast<size_t>(img.w) + static_cast<size_t>(tx)];
                        // Neighbouring glyphs can overlap, through kerning or overhang; the
                        // stronger coverage wins, so a later glyph's empty edge does not erase an
                        // earlier one.
                        c = std::max(c, b.buffer[static_cast<ptrdiff_t>(y) * b.pitch + x]);
                    }
                }
            }
            pen += static_cast<int>(g->advance.x >> 6);
        }
        if (pass == 0) {
            // At least one pixel wide even for empty text, so the image is never without columns.
            img.w = std::max(pen + 1, 1);
            img.coverage.assign(static_cast<size_t>(img.w) * static_cast<size_t>(img.h), 0);
        }
    }
    return f.lines.emplace(text, std::move(img)).first->second;
}

// Lays colour grey (0 to 255) at alpha (0 to 255) over one pixel.
void blend(uint32_t& p, unsigned grey, unsigned alpha, const osd_target& t) {
    if (alpha == 0) return;
    auto over = [&](int shift) {
        const unsigned d = p >> shift & 255u;
        // Adding 127 rounds to the nearest value: black at alpha 160 over 200 gives (0 + 200 * 95
        // + 127) / 255 = 75.
        const unsigned v = (grey * alpha + d * (255 - alpha) + 127) / 255;
        p = (p & ~(255u << shift)) | v << shift;
    };
    over(t.format.red_shift);
    over(t.format.green_shift);
    over(t.format.blue_shift);
    if (t.alpha_shift >= 0) {
        // Premultiplied: the colour above is already times alpha; alpha adds up "over".
        const unsigned d = p >> t.alpha_shift & 255u;
        const unsigned v = (255 * alpha + d * (255 - alpha) + 127) / 255;
        p = (p & ~(255u << t.alpha_shift)) | v << t.alpha_shift;
    }
}

// Clips all drawing to clip and gathers in touched the rectangle written. The target carries no
// size of its own, so clip must already lie inside its pixels.
struct canvas {
    const osd_target& t;
    screen_rect clip;
    screen_rect touched;

    uint32_t* row(int y) const { return reinterpret_cast<uint32_t*>(t.pixels + static_cast<ptrdiff_t>(y) * t.pitch); }

    // Takes a half-open rectangle, x1 and y1 being just outside, and grows touched to the bounding
    // box of both; a width of 0 means nothing has been drawn yet.
    void note(int x0, int y0, int x1, int y1) {
        if (touched.w == 0) {
            touched = screen_rect{x0, y0, x1 - x0, y1 - y0};
            return;
        }
        const int l = std::min(touched.x, x0), top = std::min(touched.y, y0);
        const int r = std::max(touched.x + touched.w, x1), b = std::max(touched.y + touched.h, y1);
        touched = screen_rect{l, top, r - l, b - top};
    }

    void box(int x, int y, int w, int h, unsigned grey, unsigned alpha) {
        const int x0 = std::max(x, clip.x), y0 = std::max(y, clip.y);
        const int x1 = std::min(x + w, clip.x + clip.w), y1 = std::min(y + h, clip.y + clip.h);
        if (x0 >= x1 || y0 >= y1 || alpha == 0) return;
        for (int yy = y0; yy < y1; ++yy) {
            uint32_t* r = row(yy);
            for (int xx = x0; xx < x1; ++xx) blend(r[xx], grey, alpha, t);
        }
        note(x0, y0, x1, y1);
    }

    void text(const line_image& img, int x, int y, unsigned alpha) {
        const int x0 = std::max(x, clip.x), y0 = std::max(y, clip.y);
        const int x1 = std::min(x + img.w, clip.x + clip.w), y1 = std::min(y + img.h, clip.y + clip.h);
        if (x0 >= x1 || y0 >= y1) return;
        for (int yy = y0; yy < y1; ++yy) {
            uint32_t* r = row(yy);
            // Starts at the image's own row, so a line cut off at the top or left still shows the
            // right part of its text.
            const unsigned char* c = img.coverage.data() + static_cast<size_t>(yy - y) * static_cast<size_t>(img.w);
            for (int xx = x0; xx < x1; ++xx) blend(r[xx], 255, (c[xx - x] * alpha + 127) / 255, t);
        }
        note(x0, y0, x1, y1);
    }
};

constexpr unsigned box_alpha = 160;   // the dark boxes let the picture show through

void draw_note(canvas& c, const osd_view& v, screen_rect area) {
    // A twentieth of the picture's height: 480 rows give 24 pixel text, with a pad of 8 and a
    // margin of 12.
    const int px = std::clamp(area.h / 20, 11, 64);
    font_size(px);
    const line_image& line = set_line(v.note);
    const int pad = std::max(3, px / 3), margin = std::max(4, px / 2);
    // A negative bar means a note without one, and its height and width drop out of the box's
    // size.
    const int bar_h = v.bar >= 0 ? std::max(4, px / 3) : 0;
    const int bar_w = v.bar >= 0 ? std::max(line.w, px * 8) : 0;
    const int w = std::max(line.w, bar_w) + 2 * pad;
    const int h = line.h + (bar_h ? bar_h + pad : 0) + 2 * pad;
    const int x = area.x + margin, y = area.y + margin;
    // The strength scales box, text and bar together: 0.5 gives a = 128, and the box's alpha
    // becomes 160 * 128 / 255 = 80.
    const auto a = static_cast<unsigned>(v.strength * 255.0 + 0.5);
    c.box(x, y, w, h, 0, box_alpha * a / 255);
    c.text(line, x + pad, y + pad, a);
    if (bar_h) {
        // bar is a percentage: 50 on a bar 192 wide fills 96. The rest is drawn fainter beside it,
        // not beneath it, so the two parts do not blend together.
        const int by = y + pad + line.h + pad, fill = bar_w * v.bar / 100;
        c.box(x + pad, by, fill, bar_h, 255, a);
        c.box(x + pad + fill, by, bar_w - fill, bar_h, 255, a * 60 / 255);
    }
}

void draw_help(canvas& c, screen_rect area) {
    size_t count = 0;
    const key_help* keys = keys_help(count);
    const int lines = static_cast<int>(count) + 2;   // a title and a space under it
    // As large as fits: the lines, their gaps and the margins within the picture.
    int px = std::clamp(area.h / (lines + 4) * 4 / 5, 7, 40);
    for (;; --px) {
        font_size(px);
        int keys_w = 0, what_w = 0;
        for (size_t i = 0; i < count; ++i) {
            keys_w = std::max(keys_w, set_line(keys[i].keys).w);
            what_w = std::max(what_w, set_line(keys[i].what).w);
        }
        const int gap = px, pad = px;
        const int w = keys_w + gap + what_w + 2 * pad, h = lines * f.height + 2 * pad;
        // At 7 pixels the help is drawn even if it does not fit: it stays centred, and the canvas
        // cuts off what sticks out.
        if ((w > area.w || h > area.h) && px > 7) continue;
        const int x = area.x + (area.w - w) / 2, y = area.y + (area.h - h) / 2;
        c.box(x, y, w, h, 0, 200);
        c.text(set_line("Keys (F1 hides this)"), x + pad, y + pad, 255);
        for (size_t i = 0; i < count; ++i) {
            // The 2 skips the title and the empty line under it, matching the 2 added to lines.
            const int ly = y + pad + (static_cast<int>(i) + 2) * f.height;
            c.text(set_line(keys[i].keys), x + pad, ly, 255);
            c.text(set_line(keys[i].what), x + pad + keys_w + gap, ly, 220);
        }
        return;
    }
}

}  // namespace

screen_rect osd_draw(const osd_view& view, const osd_target& target, screen_rect area) {
    // font_ready() comes last, so the font is not opened, nor its failure reported, until there is
    // something to draw.
    if ((!view.help && view.note.empty()) || area.w <= 0 || area.h <= 0 || !font_ready()) return screen_rect{};
    canvas c{target, area, screen_rect{}};
    // Help takes the place of a note when both are set.
    if (view.help) draw_help(c, area);
    else if (!view.note.empty()) draw_note(c, view, area);
    return c.touched;
}
