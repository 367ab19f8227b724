// Zoom blur: a picture, magnified a little more every frame about the screen centre,
// is added again and again onto a frame that is never cleared, so streaks rush out
// from the centre.
#include "fx/zoom_blur.h"

#include <cstdlib>

#include "main/memory.h"
#include "main/music.h"
#include "res/loaders.h"
#include "video/frames.h"

void domblur(const unsigned char* org, unsigned char* dest, double fact) {
    unsigned xarr[320];
    unsigned yarr[200];
    const unsigned x0 = static_cast<unsigned>(160 * (fact - 1) * (1 / fact));
    const unsigned y0 = static_cast<unsigned>(100 * (fact - 1) * (1 / fact));
    // An additive walk instead of a division per entry.
    double a = 0;
    unsigned n = x0;
    for (int x = 0; x < 320; ++x) {
        a = a + 1;
        xarr[x] = n;
        if (a >= fact) {
            a = a - fact;
            n = n + 1;
        }
    }
    a = 0;
    n = y0;
    for (int y = 0; y < 200; ++y) {
        a = a + 1;
        yarr[y] = 320 * n;
        if (a >= fact) {
            a = a - fact;
            n = n + 1;
        }
    }
    for (int p = 0; p < frame_bytes; p += frame_plane) {
        const unsigned char* src = org + p;
        unsigned char* dst = dest + p;
        for (int y = 0; y < 200; ++y) {
            const unsigned char* srow = src + yarr[y];
            unsigned char* drow = dst + 320 * y;
            for (int x = 0; x < 320; ++x) {
                // -8 for sources 0..15 up to +7 for 240..255.
                int v = drow[x] + ((srow[xarr[x]] - 128) >> 4);
                if (v < 0) v = 0;
                if (v > 255) v = 255;
                drow[x] = static_cast<unsigned char>(v);
            }
        }
    }
}

void zblur() {
    double fact = 1.0;
    unsigned char* picture = static_cast<unsigned char*>(calloc_or_quit(frame_bytes, 1, "the zoom blur picture"));
    loadraw(320, 600, picture, "black.raw");
    while (curr_effect <= 10) {
        domblur(picture, vesabuffer, fact);
        blitnoblur();
        fact = fact + 0.02;
    }
    std::free(picture);
}
