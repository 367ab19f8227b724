// Compositing on planar frames. Single passes over the pixels, no calls inside the loops.
#include "video/pixels.h"

#include "main/shared_tables.h"
#include "video/frames.h"

void putscreen32clip0(const unsigned char* spr, unsigned char* dest) {
    for (int i = 0; i < frame_plane; ++i) {
        const unsigned char r = spr[i];
        const unsigned char g = spr[frame_plane + i];
        const unsigned char b = spr[2 * frame_plane + i];
        if (r + g + b != 0) {
            dest[i] = r;
            dest[frame_plane + i] = g;
            dest[2 * frame_plane + i] = b;
        }
    }
}

void putsprite32add(int x, int y, int xwid, int ywid, const unsigned char* spr, unsigned char* dest) {
    const int plane = xwid * ywid;
    int offset = static_cast<int>(mul320[y]) + x;
    int k = 0;
    for (int v = 0; v < ywid; ++v) {
        for (int u = 0; u < xwid; ++u, ++k, ++offset) {
            const int r = spr[k];
            const int g = spr[plane + k];
            const int b = spr[2 * plane + k];
            if (r + g + b == 0) continue;   // black is transparent
            int s = dest[offset] + r;
            dest[offset] = static_cast<unsigned char>(s > 255 ? 255 : s);
            s = dest[frame_plane + offset] + g;
            dest[frame_plane + offset] = static_cast<unsigned char>(s > 255 ? 255 : s);
            s = dest[2 * frame_plane + offset] + b;
            dest[2 * frame_plane + offset] = static_cast<unsigned char>(s > 255 ? 255 : s);
        }
        offset += 320 - xwid;
    }
}

// The show passes 0..100; a negative amount darkens, stopping at black rather than
// wrapping round to bright.
void flash(int amount, unsigned char* frame) {
    for (int j = 0; j < frame_plane; ++j) {
        for (int p = 0; p < 3; ++p) {
            int v = frame[p * frame_plane + j] + amount;
            if (v > 255) v = 255;
            if (v < 0) v = 0;
            frame[p * frame_plane + j] = static_cast<unsigned char>(v);
        }
    }
}
