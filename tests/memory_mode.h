// A graphics mode showing a test's own memory, as the window and its scaler read it.
#pragma once

#include "platform/display/vbe_bios.h"

// w x h at bpp over memory, rows of line bytes (0: no gap); green is 5 or 6 in the 16-bit modes.
inline vbe_current_mode memory_mode(int w, int h, int bpp, const unsigned char* memory, int green = 8,
                                    int line = 0) {
    vbe_current_mode mode;
    mode.graphics = true;
    mode.width = w;
    mode.height = h;
    mode.bits_per_pixel = bpp;
    mode.red_size = mode.blue_size = bpp == 15 || bpp == 16 ? 5 : 8;
    mode.green_size = green;
    mode.bytes_per_line = line ? line : w * ((bpp + 7) / 8);
    mode.memory = memory;
    return mode;
}
