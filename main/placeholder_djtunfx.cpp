// TEMPORARY: a test card in the slot of djtunfx until the effect lands; delete this file then.
#include <cstring>

#include "main/effects.h"
#include "main/music.h"
#include "video/frames.h"

void djtunfx() {
    int t = 0;
    while (curr_effect <= 7) {
        std::memset(vesabuffer, 0, frame_bytes);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                int i = y * 320 + x;
                bool bar = ((x + t) / 20) % 9 == 5 - 1;
                vesabuffer[i] = static_cast<unsigned char>(bar ? 255 : (5 * 28) & 255);
                vesabuffer[frame_plane + i] = static_cast<unsigned char>(bar ? 255 : (y + t) & 255);
                vesabuffer[2 * frame_plane + i] = static_cast<unsigned char>(bar ? 255 : x * 255 / 319);
            }
        ++t;
        blit();
    }
}
