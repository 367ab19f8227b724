// Shared set-up of the effect benchmarks: the virtual 320x200x32 card with the frame
// block in place (headless, so presentation is not paced), a median timer, and the
// figures of a kernel through each of its instruction-set paths.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/command/options.h"
#include "platform/display/vbe_bios.h"
#include "video/frames.h"
#include "video/vesa.h"

inline void bench_virtual_card(unsigned char* frame_block) {
    g_options.headless = true;
    vbe_card card;
    std::string error;
    vbe_parse_modes("320x200x32", card.modes, error);
    vbe_card_install(card);
    vbesetmode(findvesamode(320, 200, 32));
    vesamem = reinterpret_cast<unsigned char*>(LBAddress);
    for (int k = 0; k < 4; ++k) vesabuf[k] = frame_block + k * frame_bytes;
    vesabuffer = vesabuf[0];
    vesaindex = 0;
}

// Median wall time of one call, in milliseconds.
inline double median_ms(void (*frame)(), int reps) {
    std::vector<double> t;
    for (int r = 0; r < reps; ++r) {
        const auto a = std::chrono::steady_clock::now();
        frame();
        benchmark::ClobberMemory();
        const auto b = std::chrono::steady_clock::now();
        t.push_back(std::chrono::duration<double, std::milli>(b - a).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// A kernel's path table, as its header offers it.
struct kernel_paths {
    std::vector<const char*> (*names)();
    bool (*select)(const char*);
    const char* (*current)();
};

// One call of run through every path the machine has, plain first, in ms and against
// one nblit32: what each path saves, and what the plain loop costs a machine without
// the instructions. The default path is selected again afterwards.
inline void each_path(const char* name, const kernel_paths& k, void (*run)(), int reps, double blit_ms) {
    const char* chosen = k.current();
    std::printf("  %-24s", name);
    for (const char* p : k.names()) {
        k.select(p);
        const double ms = median_ms(run, reps);
        std::printf("  %s %.4f ms %.2fx", p, ms, ms / blit_ms);
    }
    k.select(chosen);
    std::printf("  (default %s)\n", chosen);
}
