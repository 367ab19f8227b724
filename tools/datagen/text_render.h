// Text to coverage masks through FreeType, with the DejaVu fonts of the system.
#pragma once
#include <string>

#include "raster.h"

// Font faces used by the generators (files of the fonts-dejavu-core package).
enum class font_face { sans_bold, sans_condensed_bold, serif_bold, mono_bold, sans };

// Renders text at the given pixel size into a field of coverage 0..1, exactly as wide
// as the inked glyphs plus `pad` on every side. Fatal (exit 1) if the font is missing.
field render_text(const std::string& text, font_face face, int pixel_size, int pad = 0);
// The largest pixel size at which the text's ink fits into max_w x max_h.
int fit_text_size(const std::string& text, font_face face, int max_w, int max_h);
// One glyph of a monospace cell: coverage in a cell_w x cell_h field, the glyph's
// baseline at `baseline` rows from the top, horizontally centred.
field render_cell_glyph(unsigned codepoint, font_face face, int pixel_size, int cell_w, int cell_h, int baseline);
