// The picture drawn by the X server's RENDER extension where the display has no GPU:
// we stretch each row across into a small shared-memory pixmap of the card's height,
// and the server repeats the rows down as it writes the window. Of a window-sized
// image's bytes, we write and the server reads only one row in every few (one in 8
// at 1600 rows). Only where the server's rows are provably ours: a probe at each new
// size compares the rows it picks, from every row a band can start at, with our own.
#pragma once

#include "platform/display/screen_scaler.h"
#include "platform/display/vbe_bios.h"

// The X connection and window to draw in (a Display* and a Window); false when the
// server lacks RENDER or shared memory, or refuses them.
bool x11_scale_open(void* display, unsigned long window);
// Sets up for mode's picture in rect of a window_w x window_h window; false when this
// picture cannot be drawn so exactly (then the caller draws it itself).
bool x11_scale_configure(const vbe_current_mode& m, screen_rect picture, int window_w, int window_h);
// Shows the rows that changed since the last draw, or all of the window when whole.
void x11_scale_draw(const vbe_current_mode& m, bool whole);
void x11_scale_close();
