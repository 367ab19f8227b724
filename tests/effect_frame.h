// A planar frame block for effect tests: vesabuffer points into it, and the
// presentation routines are counters that can end the effect after a set number of
// presented frames, as the music would.
#pragma once
#include <vector>

#include "main/music.h"
#include "video/frames.h"

struct effect_frame {
    std::vector<unsigned char> block = std::vector<unsigned char>(frame_block_bytes, 0);

    static inline int presented = 0;
    static inline int blits = 0;
    static inline int noblurs = 0;
    static inline int stop_after = 1 << 30;   // curr_effect is bumped past every phase then
    static inline void (*on_present)() = nullptr;

    effect_frame() {
        for (int k = 0; k < 4; ++k) vesabuf[k] = block.data() + k * frame_bytes;
        vesabuffer = vesabuf[0];
        vesaindex = 0;
        presented = blits = noblurs = 0;
        stop_after = 1 << 30;
        on_present = nullptr;
        blit = [] { ++blits; present(); };
        blitnoblur = [] { ++noblurs; present(); };
        curr_effect = 0;
    }
    ~effect_frame() {
        blit = blitnoblur = nullptr;
        vesabuffer = nullptr;
        for (auto& f : vesabuf) f = nullptr;
        curr_effect = 0;
    }

    static void present() {
        if (on_present) on_present();
        if (++presented >= stop_after) curr_effect = 100;
    }

    unsigned char* frame() { return vesabuffer; }
    int red(int x, int y) const { return vesabuffer[320 * y + x]; }
    int green(int x, int y) const { return vesabuffer[frame_plane + 320 * y + x]; }
    int blue(int x, int y) const { return vesabuffer[2 * frame_plane + 320 * y + x]; }
};
