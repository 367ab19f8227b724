// FreeType glyph rendering for name plates, titles and the show's 16x16 font.
#include "text_render.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#ifndef QUILLON_FONT_DIR
// A build may define this itself to point elsewhere; load_face adds the slash before the file
// name.
#define QUILLON_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace {

const char* face_file(font_face f) {
    switch (f) {
    case font_face::sans_bold: return "DejaVuSans-Bold.ttf";
    case font_face::sans_condensed_bold: return "DejaVuSansCondensed-Bold.ttf";
    case font_face::serif_bold: return "DejaVuSerif-Bold.ttf";
    case font_face::mono_bold: return "DejaVuSansMono-Bold.ttf";
    case font_face::sans: return "DejaVuSans.ttf";
    }
    return "DejaVuSans.ttf";
}

[[noreturn]] void font_fatal(const std::string& what) {
    std::fprintf(stderr, "datagen: %s\n", what.c_str());
    std::exit(1);
}

// The library and each face are opened on first use and cached for the rest of the run, so callers
// share one FT_Face per font and must not free it.
FT_Face load_face(font_face f) {
    static FT_Library lib = nullptr;
    static std::map<font_face, FT_Face> faces;
    if (lib == nullptr && FT_Init_FreeType(&lib) != 0) font_fatal("cannot initialise FreeType");
    auto it = faces.find(f);
    if (it != faces.end()) return it->second;
    const std::string path = std::string(QUILLON_FONT_DIR) + "/" + face_file(f);
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0)
        font_fatal("cannot open font " + path + " (install fonts-dejavu-core)");
    faces[f] = face;
    return face;
}

struct ink {
    // The box starts inverted so the first glyph's min and max replace every bound; x1 and y1 are
    // exclusive.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);   // pen-relative box
};

// Walks the string, calling put(bitmap, left, top) for each glyph with its pen origin.
template <class Put>
void layout(const std::string& text, FT_Face face, int pixel_size, Put put) {
    // The size is state on the shared cached face, so it is set again on every walk; width 0 means
    // same as the height.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size));
    long pen = 0;
    FT_UInt prev = 0;
    for (unsigned char ch : text) {
        const FT_UInt gi = FT_Get_Char_Index(face, ch);
        if (prev != 0 && gi != 0 && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, prev, gi, FT_KERNING_DEFAULT, &k);
            pen += k.x;
        }
        // Rendering reuses the face's single glyph slot, so put must finish with the bitmap before
        // the next load. A glyph that fails to load leaves the pen where it was.
        if (FT_Load_Glyph(face, gi, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = face->glyph;
        // The pen counts 1/64 pixels, so 650 becomes column 10. bitmap_top points up from the
        // baseline while rows grow downwards, hence the minus.
        put(g->bitmap, static_cast<int>(pen >> 6) + g->bitmap_left, -g->bitmap_top);
        pen += g->advance.x;
        prev = gi;
    }
}

ink measure(const std::string& text, FT_Face face, int pixel_size) {
    ink box;
    layout(text, face, pixel_size, [&](const FT_Bitmap& bm, int left, int top) {
        // A space has no bitmap and must not stretch the box; layout still advances the pen for
        // it.
        if (bm.width == 0 || bm.rows == 0) return;
        box.x0 = std::min(box.x0, left);
        box.y0 = std::min(box.y0, top);
        box.x1 = std::max(box.x1, left + static_cast<int>(bm.width));
        box.y1 = std::max(box.y1, top + static_cast<int>(bm.rows));
    });
    // Text without ink gets a 1x1 box, so the field built from it is not left with inverted
    // bounds.
    if (box.x1 < box.x0) box = ink{0, 0, 1, 1};
    return box;
}

void stamp(field& out, const FT_Bitmap& bm, int ox, int oy) {
    for (unsigned r = 0; r < bm.rows; ++r)
        for (unsigned c = 0; c < bm.width; ++c) {
            const int x = ox + static_cast<int>(c), y = oy + static_cast<int>(r);
            if (x < 0 || y < 0 || x >= out.width() || y >= out.height()) continue;
            const double v = bm.buffer[r * static_cast<unsigned>(bm.pitch) + c] / 255.0;
            // Taking the maximum keeps overlapping glyphs within 0..1, where a sum could exceed
            // it.
            out.at(x, y) = std::max(out.at(x, y), v);
        }
}

}  // namespace

field render_text(const std::string& text, font_face f, int pixel_size, int pad) {
    FT_Face face = load_face(f);
    const ink box = measure(text, face, pixel_size);
    field out(box.x1 - box.x0 + 2 * pad, box.y1 - box.y0 + 2 * pad);
    layout(text, face, pixel_size, [&](const FT_Bitmap& bm, int left, int top) {
        // Subtracting the box origin moves the leftmost ink to column pad: with x0 = -1 and pad =
        // 2, a glyph at -1 lands on 2.
        stamp(out, bm, left - box.x0 + pad, top - box.y0 + pad);
    });
    return out;
}

int fit_text_size(const std::string& text, font_face f, int max_w, int max_h) {
    FT_Face face = load_face(f);
    // Size 4 is the floor, returned even if the text overflows at that size.
    int best = 4;
    for (int s = 4; s <= 400; ++s) {
        const ink box = measure(text, face, s);
        if (box.x1 - box.x0 > max_w || box.y1 - box.y0 > max_h) break;
        best = s;
    }
    return best;
}

field render_cell_glyph(unsigned codepoint, font_face f, int pixel_size, int cell_w, int cell_h, int baseline) {
    FT_Face face = load_face(f);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size));
    field out(cell_w, cell_h);
    const FT_UInt gi = FT_Get_Char_Index(face, codepoint);
    // A character absent from the font gives a blank cell, whereas layout draws glyph 0 for it.
    if (gi == 0 || FT_Load_Glyph(face, gi, FT_LOAD_RENDER) != 0) return out;
    const FT_GlyphSlot g = face->glyph;
    const int adv = static_cast<int>(g->advance.x >> 6);
    // Centring uses the advance, not the ink, so side bearings survive: an advance of 10 in a
    // 16-wide cell starts at column 3. stamp clips whatever leaves the cell.
    stamp(out, g->bitmap, (cell_w - adv) / 2 + g->bitmap_left, baseline - g->bitmap_top);
    return out;
}
