// Draws the on-screen display over the picture of a 32-bit target: the text set
// through FreeType in DejaVu Sans at the target's own pixel size, so it is sharp at
// every window size, on translucent dark boxes.
#pragma once
#include <cstdint>

#include "platform/display/osd.h"
#include "platform/display/screen_scaler.h"

// A 32-bit target: its colour channels as the scaler writes them, and where its alpha
// byte sits (-1: none, the pixels are opaque). With alpha, the pixels are premultiplied
// and start transparent, for a layer the renderer lays over the picture.
struct osd_target {
    unsigned char* pixels = nullptr;
    int pitch = 0;
    screen_target_format format;
    int alpha_shift = -1;
};

// Draws view inside area (the picture's rectangle, in target pixels); nothing outside
// it is touched. Returns the rectangle written (w 0 when nothing was drawn or the font
// cannot be had, which is said once on stderr).
screen_rect osd_draw(const osd_view& view, const osd_target& target, screen_rect area);
