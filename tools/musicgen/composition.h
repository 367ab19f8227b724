// "quillon.xm": the show's music, composed as code.
#pragma once

#include <vector>

#include "tools/musicgen/xm_writer.h"

namespace composition {

inline constexpr int speed = 6;    // ticks per row
inline constexpr int bpm = 125;    // 50 ticks per second: one row = 0.12 s, one bar = 1.92 s

struct Song {
    xm::Module module;
    std::vector<int> cue_rows;  // rows (counted from the song's start) carrying W99
};

Song compose();

}  // namespace composition
