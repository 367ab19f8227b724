// The nine portraits of the water effect, each with 29 ever more blurred copies below
// the picture as loaded, so that it can sharpen out of a blur.
#include <cstdio>
#include <cstdlib>

#include "main/portraits.h"
#include "main/preload.h"
#include "main/shared_tables.h"
#include "res/loaders.h"

namespace {

constexpr int sprite_rows = portrait_rows;
constexpr int levels = 30;

}  // namespace

// Left and right neighbours are taken by linear index, so at a row's ends they come
// from the neighbouring row; the untouched rows 0 and 47 make each level dimmer at the
// top and bottom.
void blurlevel(const unsigned char* in, unsigned char* out, int w) {
    const int plane = w * sprite_rows;
    for (int p = 0; p < 3; ++p) {
        const unsigned char* src = in + p * plane;
        unsigned char* dst = out + p * plane;
        for (int m = w; m < 47 * w; ++m)
            dst[m] = static_cast<unsigned char>((src[m] + src[m + 1] + src[m - 1] + src[m + w] + src[m - w]) / 5);
    }
}

int initsprites() {
    for (int s = 0; s < 9; ++s) {
        sprites[s].dim_x = portraits[s].dim_x;
        sprites[s].pos_x = portraits[s].pos_x;
        sprites[s].pos_y = portraits[s].pos_y;
    }
    for (sprdata& spr : sprites) {
        const std::size_t level_bytes = static_cast<std::size_t>(spr.dim_x) * 3 * sprite_rows;
        auto* block = static_cast<unsigned char*>(std::calloc(levels, level_bytes));
        if (!block) {
            std::fprintf(stderr, "quillon: out of memory\n");
            qbxerror(0);
        }
        for (int k = 0; k < levels; ++k) spr.data[k] = block + k * level_bytes;
    }
    for (int s = 0; s < 9; ++s) loadraw(sprites[s].dim_x, 3 * sprite_rows, sprites[s].data[29], portraits[s].file);
    for (sprdata& spr : sprites)
        for (int k = 28; k >= 0; --k) blurlevel(spr.data[k + 1], spr.data[k], spr.dim_x);
    return 1;
}
