// The frame clock's side that the presentation drives (platform-internal).
#pragma once
#include <cstdint>

// Chooses the clock from the options (done at the first use; again for tests that
// change them): virtual headless, held to --fps in a window, unpaced at --fps 0.
void frame_clock_choose();
void frame_clock_begin();               // a presentation starts (runs the brackets' begin)
void frame_clock_pace();               // waits for the next frame's turn (window, fps > 0)
void frame_clock_resume();             // after a pause: the next frame's turn starts now
uint64_t frame_clock_count_frame();    // one more frame presented; returns its number
void frame_clock_notify(uint64_t presented);   // runs the listeners
