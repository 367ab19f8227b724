// --stats: per effect, the frames presented and the time spent computing a frame (from
// the end of one presentation to the start of the next, so neither the conversion to
// the screen nor the pacing counts), the frames dropped to keep in step with the music
// (a slow machine: see frame_clock_dropped), and the frame after which each music cue was
// first seen. It watches through the driver's effect hook and the frame clock's
// bracket; the show itself is not touched.
#pragma once
#include <cstdio>

void show_stats_install();   // before demo_main
void show_stats_print(std::FILE* out);
