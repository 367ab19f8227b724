// The clocks and the device the kit's outputs run on. Headless, the frame clock drives
// the music: the kit's frame listener moves it on to the time of each presented frame
// and fires the syncs that fall before it. In a window the outputs run on a wall clock
// and the device output on an audio device, which tests replace with their own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

void midas_on_frame(uint64_t presented);

// In a window, the frame clock's turn for frame next on the music as heard (the frame
// clock asks it before each present): false when no heard music paces the frames;
// else wait_ns is how long until the music reaches the frame before next (0: now).
bool midas_frame_turn(uint64_t next, int64_t& wait_ns);

// A seek forward within the run, made after presented frame `presented`: the frames
// after it up to last_frame are computed, not shown, and the music follows them as a
// headless run's does, its cues on the same frames; after last_frame the output plays
// on from there. False when the music cannot follow so (the program starts again at
// the frame instead).
bool midas_catch_up(uint64_t presented, uint64_t last_frame);

// A headless run that has become a run in a window (platform/program/snapshots.h),
// after a frame before g_options.start_frame - 1: the music is led in from where the
// frames have taken it, as a run started at that frame leads it in, on the output the
// options now choose, which starts after that frame. Headless still, nothing changes.
void midas_become_player();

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

// The audio device the device output plays on (SDL's), one stereo 16-bit output at a time.
struct midas_audio_device {
    using fill_fn = void (*)(int16_t* out, std::size_t frames);   // mixes frames into out
    bool (*init)();   // the audio subsystem; false: no output can be had
    void (*quit)();
    void (*list)(std::vector<std::string>& names);   // output names for the set-up dialogue
    // Opens the named output (null: the system default) at rate, asking for frames per
    // buffer; returns the frames per buffer obtained, 0 when it cannot be opened. fill is
    // called from the device's own thread, and only while playing.
    int (*open)(const char* name, int rate, int frames, fill_fn fill);
    void (*play)(bool playing);
    void (*lock)();   // holds fill off until unlock
    void (*unlock)();
    void (*close)();
    const char* (*error)();   // why the last init or open failed
};

// The device for outputs opened from now on; null puts back SDL's.
void midas_use_device(const midas_audio_device* device);

// The device output's volume (0..100) applied to what it plays: 100 leaves every sample
// as it is, lower ones scale by the square of the fraction.
void midas_apply_volume(int16_t* samples, std::size_t count, int volume);
