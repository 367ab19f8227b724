// Screenshots of the dune, ray-cast tunnel, voxel and zoom blur effects, for looking at
// them without the music or a window:
//   fx2shots DATA_DIR OUT_DIR dune|djtunfx|voxelfx|zblur N,N,...
// The effect runs from its first frame with the 320x200x32 presentation (so dune's
// frames are the four-frame average, as on screen) and ends after the last shot.
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "main/effects.h"
#include "main/music.h"
#include "main/preload.h"
#include "main/shared_tables.h"
#include "res/loaders.h"
#include "video/frames.h"

namespace {

// Runs one chosen effect and saves selected frames as PNG files. main parses the frame list, fills
// the global tables and textures, points vesamem at screen and installs two blit hooks before it
// starts the effect. Each hooked blit draws first and then goes through presented_one, which
// counts the frame, saves it if its number was asked for, and sets curr_effect to 100 at the
// highest number.
std::vector<long> shots;
std::string outpath;
std::string effectname;
long presented = 0;
// vesamem holds this buffer's data pointer during the run, so the vector must not be resized.
std::vector<unsigned char> screen(320 * 200 * 4);

bool writepng(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so this must be set before the first write call;
    // it frees the structs, closes the file and reports failure.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, 320, 200, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row(320 * 3);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Column 10 of row 2 starts at byte 4 * (640 + 10) = 2600.
            const unsigned char* p = &screen[4 * (320 * y + x)];   // blue, green, red, spare
            row[3 * x] = p[2];
            row[3 * x + 1] = p[1];
            row[3 * x + 2] = p[0];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only on closing, so a failed close counts as a failed
    // write.
    return std::fclose(f) == 0;
}

// Counting comes before the lookup, so the first frame is number 1. A number listed twice still
// gives one file.
void presented_one() {
    ++presented;
    if (std::find(shots.begin(), shots.end(), presented) != shots.end()) {
        const std::string path = outpath + "/" + effectname + "_" + std::to_string(presented) + ".png";
        if (!writepng(path)) {
            std::fprintf(stderr, "fx2shots: cannot write %s\n", path.c_str());
            std::exit(1);
        }
        std::printf("%s\n", path.c_str());
    }
    // shots is sorted, so back() is the highest number: with 20,5 the effect is told to end at
    // frame 20.
    if (presented >= shots.back()) curr_effect = 100;
}

void shotblit() {
    blit32();
    presented_one();
}

void shotblitnoblur() {
    blit32noblur();
    presented_one();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: fx2shots DATA_DIR OUT_DIR dune|djtunfx|voxelfx|zblur N,N,...\n");
        return 2;
    }
    // Made absolute before the chdir below, or a relative OUT_DIR would end up inside DATA_DIR.
    outpath = std::filesystem::absolute(argv[2]).string();
    std::filesystem::create_directories(outpath);
    effectname = argv[3];
    // In "12,40" strtol stops at the comma, which is then stepped over. A trailing comma is
    // accepted; 0 or a word is refused.
    for (const char* p = argv[4]; *p;) {
        char* end;
        const long n = std::strtol(p, &end, 10);
        if (end == p || n < 1) {
            std::fprintf(stderr, "fx2shots: bad frame list %s\n", argv[4]);
            return 2;
        }
        shots.push_back(n);
        p = *end == ',' ? end + 1 : end;
    }
    std::sort(shots.begin(), shots.end());
    void (*run)() = effectname == "dune"      ? dune
                    : effectname == "djtunfx" ? djtunfx
                    : effectname == "voxelfx" ? voxelfx
                    : effectname == "zblur"   ? zblur
                                              : nullptr;
    if (!run) {
        std::fprintf(stderr, "fx2shots: unknown effect %s\n", argv[3]);
        return 2;
    }
    // The loaders below are given bare file names, so the directory must change first.
    if (chdir(argv[1]) != 0) {
        std::perror(argv[1]);
        return 1;
    }

    calcsincos();
    tables();
    tex = static_cast<unsigned char*>(std::calloc(131072, 1));
    loadraw(256, 256, tex + 65536, "grid.raw");
    loadqbx(256, 256, tex, "tunnel.qbx");
    // textorg copies the lower 65536 bytes of tex, so tunnel.qbx has to be loaded by now.
    textorg = static_cast<unsigned char*>(std::malloc(65536));
    std::memcpy(textorg, tex, 65536);
    map = static_cast<int*>(std::calloc(64000, sizeof(int)));
    calcmap(map);
    map1 = static_cast<int*>(std::calloc(65536, sizeof(int)));
    calcmap1(map1);
    lens = static_cast<unsigned char*>(std::calloc(256, 1));
    loadraw(16, 16, lens, "luceuni.raw");
    cmap = static_cast<unsigned char*>(std::calloc(197379, 1));
    loadraw(256, 768, cmap, "cmap.raw");
    hmap = static_cast<unsigned char*>(std::calloc(65793, 1));
    textmap = static_cast<unsigned char*>(std::calloc(131072, 1));

    unsigned char* block = static_cast<unsigned char*>(std::calloc(frame_block_bytes, 1));
    // The four buffers lie frame_bytes apart in one zeroed block, and vesabuffer starts on the
    // first.
    for (int k = 0; k < 4; ++k) vesabuf[k] = block + k * frame_bytes;
    vesabuffer = vesabuf[0];
    vesamem = screen.data();
    blit = shotblit;
    blitnoblur = shotblitnoblur;
    run();
    return 0;
}
