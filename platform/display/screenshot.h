// PNG screenshots of the virtual card's video memory, decoded from the mode's format.
#pragma once
#include <string>

#include "platform/display/vbe_bios.h"

// Writes the visible screen of mode to path as 8-bit RGB; false with errno-style text in error.
bool screenshot_write_png(const std::string& path, const vbe_current_mode& mode, std::string& error);

// The visible screen of mode as packed 8-bit RGB rows (width * height * 3 bytes).
void screenshot_decode_rgb(const vbe_current_mode& mode, unsigned char* rgb);
