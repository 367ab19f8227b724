// The first effect: rain on a pond seen through a frame of leaves, the boat interlude,
// nine portraits that sharpen out of a blur and sink as rings of ripples, then calm.
#include "fx/water.h"

#include <cstdlib>
#include <cstring>

#include "main/music.h"
#include "main/random.h"
#include "main/shared_tables.h"
#include "scenes/boat.h"
#include "video/cpu_clones.h"
#include "video/fades.h"
#include "video/frames.h"
#include "video/pixels.h"

int* old;
int* new_;
static int* tmp;

namespace {

constexpr int field_cells = 64000;
constexpr int step_first = 4801, step_last = 59840;   // row 15 col 1 .. row 187 col 0
constexpr int view_first = 4801, view_last = 59200;   // row 15 col 1 .. row 185 col 0
constexpr int sprite_rows = 48;

void swapfields() {
    tmp = old;
    old = new_;
    new_ = tmp;
}

// The recipe shared by every water phase after the drop.
void waterframe(const unsigned char* picture, bool fade, const sprdata* spr, int level) {
    dowater(old, new_);
    plotwater(new_, picture);
    if (fade) fade_in(buffer, buffer1);
    if (spr) putsprite32add(spr->pos_x, spr->pos_y, spr->dim_x, sprite_rows, spr->data[level], vesabuffer);
    putscreen32clip0(foglie, vesabuffer);
    blitnoblur();
    swapfields();
}

// rand is called for x first, then y.
void raindrop(int xrange, int xbase, int yrange, int ybase) {
    const int x = demo_rand() % xrange + xbase;
    const int y = demo_rand() % yrange + ybase;
    goccia(old, x, y);
}

}  // namespace

QUILLON_CLONES void dowater(const int* old, int* nw) {
    for (int p = step_first; p <= step_last; ++p) {
        const int s = old[p - 321] + old[p - 320] + old[p - 319] + old[p - 1] + old[p + 1] + old[p + 319] +
                      old[p + 320] + old[p + 321];
        const int h = nw[p];
        const int v = (s >> 2) - h - (h >> 8);
        nw[p] = v > 0 ? v : 0;
    }
}

// The displacements and lights of a run of pixels first, in vectors; then the
// look-ups, which go wherever the water sends them.
QUILLON_CLONES void plotwater(const int* nw, const unsigned char* buffer) {
    unsigned char* const out = vesabuffer;
    constexpr int run = 320;
    int from[run], light[run];
    for (int o0 = view_first; o0 <= view_last; o0 += run) {
        const int n = view_last - o0 + 1 < run ? view_last - o0 + 1 : run;
        const int* h = nw + o0;
        for (int i = 0; i < n; ++i) {
            const int d = (h[i] + h[i + 1] + h[i + 320]) >> 4;
            const int src = o0 + i + d;
            from[i] = src > frame_plane - 1 ? frame_plane - 1 : src;
            light[i] = d >> 2;
        }
        for (int p = 0; p < 3; ++p) {
            const unsigned char* picture = buffer + p * frame_plane;
            unsigned char* o = out + p * frame_plane + o0;
            for (int i = 0; i < n; ++i) {
                const int c = picture[from[i]] + light[i];
                o[i] = static_cast<unsigned char>(c > 255 ? 255 : c);
            }
        }
    }
}

// The rain and the boat's wake may land on rows 0 and 199, where the stamp would reach
// a row outside the field: those cells are skipped. Inside, neighbours follow the
// field's linear order like everywhere else.
void goccia(int* old, int x, int y) {
    static constexpr int stamp[3][3] = {{164, 172, 164}, {182, 192, 182}, {164, 172, 164}};
    const int centre = 320 * y + x;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int c = centre + 320 * dy + dx;
            if (c >= 0 && c < field_cells) old[c] = stamp[dy + 1][dx + 1];
        }
}

void putsprite32water(int x, int y, int xwid, int ywid, const unsigned char* spr, int* dest) {
    const int plane = xwid * ywid;
    for (int j = 0; j < ywid; ++j)
        for (int i = 0; i < xwid; ++i) {
            const int k = j * xwid + i;
            dest[320 * (y + j) + x + i] += (spr[k] + spr[plane + k] + spr[2 * plane + k]) / 3;
        }
}

void waterfx() {
    new_ = water[0];
    old = water[1];

    for (int f = 0; f < 255; ++f) {
        fade_in(foglie, vesabuffer);
        blitnoblur();
    }

    while (curr_effect <= 0) {
        raindrop(316, 2, 196, 2);
        waterframe(buffer1, true, nullptr, 0);
    }

    barca();

    while (curr_effect <= 1) {
        raindrop(318, 1, 198, 1);
        waterframe(buffer1, true, nullptr, 0);
    }

    for (const sprdata& spr : sprites) {
        for (int f = 0; f < 29; ++f) {
            raindrop(318, 1, 198, 1);
            waterframe(buffer, false, &spr, f);
        }
        for (int f = 0; f < 30; ++f) {
            raindrop(318, 1, 198, 1);
            waterframe(buffer, false, &spr, 29);
        }
        putsprite32water(spr.pos_x, spr.pos_y, spr.dim_x, sprite_rows, spr.data[29], old);
    }

    while (curr_effect <= 2) waterframe(buffer, false, nullptr, 0);

    for (int f = 0; f < 255; ++f) {
        fade_black(vesabuffer);
        blitnoblur();
    }

    for (sprdata& spr : sprites) {
        std::free(spr.data[0]);
        for (unsigned char*& level : spr.data) level = nullptr;
    }
    std::free(water[0]);
    water[0] = water[1] = nullptr;
    old = new_ = tmp = nullptr;
    std::free(buffer1);
    buffer1 = nullptr;
}
