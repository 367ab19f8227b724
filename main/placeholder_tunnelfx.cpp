// TEMPORARY: a test card in the slot of tunnelfx until the effect lands; delete this file then.
#include <cstring>

#include "main/effects.h"
#include "main/music.h"
#include "video/frames.h"

void tunnelfx() {
    int t = 0;
    while (curr_effect <= 11) {
        std::memset(vesabuffer, 0, frame_bytes);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                int i = y * 320 + x;
                bool bar = ((x + t) / 20) % 9 == 9 - 1;
                vesabuffer[i] = static_cast<unsigned char>(bar ? 255 : (9 * 28) & 255);
                vesabuffer[frame_plane + i] = static_cast<unsigned char>(bar ? 255 : (y + t) & 255);
                vesabuffer[2 * frame_plane + i] = static_cast<unsigned char>(bar ? 255 : x * 255 / 319);
            }
        ++t;
        blit();
    }
}
