// The show's script: load, pick the screen mode and its presentation routines, run the
// nine effects with the frame block cleared before each, fade out, say goodbye.
#include "main/demo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine3d/engine_setup.h"
#include "fx/bump_tunnel.h"
#include "fx/dune.h"
#include "fx/metaballs.h"
#include "fx/raycast_tunnel.h"
#include "fx/voxel.h"
#include "fx/water.h"
#include "fx/zoom_blur.h"
#include "main/memory.h"
#include "main/music.h"
#include "main/preload.h"
#include "platform/files/data_dir.h"
#include "platform/program/console.h"
#include "scenes/face_morph.h"
#include "scenes/logo.h"
#include "video/fades.h"
#include "video/frames.h"
#include "video/vesa.h"

// An entry's index is also what demo_first_effect, the hook and the statistics rows use.
// cues_before has to match the module: a start at dune, index 3, sets curr_effect to 6 and seeks
// the music to that cue.
const demo_effect demo_effects[demo_effect_count] = {
    {"waterfx", waterfx, 0, "water surface with rain, the boat and the portraits"},
    {"blobsfx", blobsfx, 3, "metaballs over a plasma"},
    {"logo", logo, 4, "spinning 3D logo over a plasma"},
    {"dune", dune, 6, "plasma tunnel over a particle landscape"},
    {"djtunfx", djtunfx, 7, "ray-cast tunnel"},
    {"voxelfx", voxelfx, 8, "voxel landscape"},
    {"facemorph", facemorph, 9, "morphing 3D head"},
    {"zblur", zblur, 10, "zoom blur"},
    {"tunnelfx", tunnelfx, 11, "bump-mapped tunnel"},
};
// Runs from 0 to demo_effect_count; at 9 no effect runs and the fade is skipped too.
int demo_first_effect = 0;
// There is a single slot, so whoever installs a hook keeps the old pointer and calls it in turn.
void (*demo_on_effect)(int index, bool starting) = nullptr;

int demo_find_effect(const char* name) {
    for (int i = 0; i < demo_effect_count; ++i)
        if (!std::strcmp(demo_effects[i].name, name)) return i;
    return -1;
}

bool demo_choose_screen_mode() {
    if (vbesetmode(findvesamode(320, 200, 32)) == 1) {
        blit = nblit32;
        blitnoblur = nblit32noblur;
        return true;
    }
    if (vbesetmode(findvesamode(320, 200, 24)) == 1) {
        // Both pointers get the same routine, so in this mode blit() does no more than
        // blitnoblur().
        blit = blitnoblur = nblit24noblur;
        return true;
    }
    if (vbesetmode(findvesamode(640, 480, 32)) == 1) {
        // The mode was set just to learn that it works; text mode comes back so that the notice
        // can be read, and the graphics mode is set again after the key.
        biosvbesetmode(3);
        std::printf("Sorry: mode 320x240x 32 or 24 not found!!\n");
        std::printf("This may be a Matrox; SLOW emulation enabled\n");
        std::printf("(mode 640x480x32 found)\n");
        std::printf("Try to use UNIVBE or SDD to speed up!\n");
        std::fflush(stdout);
        while (!platform_key_available()) {
        }
        vbesetmode(findvesamode(640, 480, 32));
        blit = blitnoblur = nblit32sux;
        return true;
    }
    return false;
}

namespace {

void closing_banner() {
    std::printf("                       \n");
    std::printf(" |                     \n");
    std::printf(" | --End of Show--     \n");
    std::printf(" |____________________ \n");
    std::printf("  ___Quillon_v0.001___ \n");
    std::fflush(stdout);
}

}  // namespace

int demo_main(const std::string& data_dir) {
    // Comes before any graphics mode, while the loader banner and error messages can still be
    // read, and loads the module that startModuloMIDAS plays.
    preload(data_dir);
    std::printf("qbx demosystem Vesa 2.0 support\n");
    std::fflush(stdout);

    if (!demo_choose_screen_mode()) {
        std::printf("Error: Vesa mode not found!!!\nTry to install UNIVBE or SDD\n");
        return 1;
    }

    // Zeroed, although the clear before each effect would do, so nothing reads garbage.
    auto* block = static_cast<unsigned char*>(calloc_or_quit(frame_block_bytes, 1, "the frames"));
    // The four frames lie back to back in one allocation, so the clear from vesabuf[0] reaches
    // them all and only that address may be passed to free.
    for (int k = 0; k < 4; ++k) vesabuf[k] = block + k * frame_bytes;
    vesabuffer = vesabuf[0];
    vesamem = reinterpret_cast<unsigned char*>(LBAddress);

    init_3qbx_engine();
    // Started after the mode choice because cues count from here on; the key wait of the 640x480
    // notice would otherwise use some up.
    startModuloMIDAS();
    if (demo_first_effect > 0) {
        // A later start: the cues before the part count as heard, and the music plays
        // on from the one that starts it.
        const int cues = demo_first_effect < demo_effect_count ? demo_effects[demo_first_effect].cues_before : demo_effects[demo_effect_count - 1].cues_before + 1;
        // A start at 9 has no table entry, so it takes the last effect's 11 plus 1 = 12; that
        // equals show_cues, and music_watch then waits for no further cue.
        curr_effect.store(cues);
        if (!MIDASseekSync(pHandle, 153, cues))
            std::fprintf(stderr, "quillon: the music has fewer than %d cues; it plays from its start\n", cues);
    }

    for (int i = demo_first_effect; i < demo_effect_count; ++i) {
        std::memset(vesabuf[0], 0, frame_block_bytes);
        if (demo_on_effect) demo_on_effect(i, true);
        demo_effects[i].run();
        if (demo_on_effect) demo_on_effect(i, false);
    }

    endModuloMIDAS();
    // A start at the end of the show (a jump past the last part) has nothing to fade.
    for (int step = 0; step < 255 && demo_first_effect < demo_effect_count; ++step) {
        fade_black(vesabuffer);
        blitnoblur();
    }
    close_3qbx_engine();
    // Text mode has to be back before the message and the banner are printed.
    biosvbesetmode(3);
    std::string error;
    if (!data_dir_leave(error)) std::fprintf(stderr, "quillon: %s\n", error.c_str());
    closing_banner();
    return 0;
}
