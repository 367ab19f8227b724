// The frame clock's side that the presentation drives (platform-internal).
#pragma once
#include <chrono>
#include <cstdint>

// Chooses the clock from the options (done at the first use; again for tests that
// change them): virtual headless, held to --fps in a window, unpaced at --fps 0.
void frame_clock_choose();
void frame_clock_begin();               // a presentation starts (runs the brackets' begin)
void frame_clock_pace();               // waits for the next frame's turn (window, fps > 0)
void frame_clock_resume();             // after a pause: the next frame's turn starts now
uint64_t frame_clock_count_frame();    // one more frame presented; returns its number
void frame_clock_notify(uint64_t presented);   // runs the listeners

// The wall clock's turns, apart from reading the clock (tests give it the times): each
// frame's turn is one period after the last; a frame more than four periods late takes
// its turn now instead of rushing to catch up, and the turns that passed without a
// frame are dropped, so the show falls behind its music by that many frames.
struct frame_turns {
    using time_point = std::chrono::steady_clock::time_point;
    time_point next{};
    bool started = false;
    uint64_t dropped = 0;
    // The time the frame whose turn comes next may be shown at (now when it is late).
    time_point take(time_point now, std::chrono::steady_clock::duration period);
};
