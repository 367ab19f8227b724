// The clocks the kit's outputs run on. Headless, the frame clock drives the music: the
// kit's frame listener moves it on to the time of each presented frame and fires the
// syncs that fall before it. In a window the outputs run on a wall clock, which tests
// replace with their own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>

void midas_on_frame(uint64_t presented);

struct midas_wall_clock {
    static constexpr int64_t never = std::numeric_limits<int64_t>::max();
    int64_t (*now)();   // nanoseconds, never going back
    // Sleeps until now() reaches t (never: until woken) or until wake() is called; a wake
    // that came while nobody waited ends the next wait at once.
    void (*wait_until)(int64_t t);
    void (*wake)();
};

// The clock for outputs started from now on; null puts back the steady clock.
void midas_use_clock(const midas_wall_clock* clock);

// The device output's volume (0..100) applied to what it plays: 100 leaves every sample
// as it is, lower ones scale by the square of the fraction.
void midas_apply_volume(int16_t* samples, std::size_t count, int volume);
