// What the two sound kits share (platform/native/midas_kit.cpp, the native one, and
// platform/web/web_kit.cpp, the browser build's): the headless clock on which the music
// follows the presented frames, with its pause; the --wav recording; the cue count.
#pragma once
#include <cstdint>

// Headless, the music follows the presented frames: after presented frame n it has
// moved on to (n - base) / frame rate of music, base being the frames presented when it
// started. Frames presented while the music is paused (redraws) are no music time.
class midas_frame_follow {
public:
    // The music starts at the frames presented so far; the first start also hooks the
    // kit's midas_on_frame to the frame clock.
    void start();
    void frame(uint64_t presented) { last_ = presented; }   // every presented frame, paused or not
    void pause(bool paused);                                // the music has just stopped or gone on
    // The song frames at rate that the music has moved on to after presented frame n;
    // false when n is before the music's start.
    bool due(uint64_t presented, int rate, uint64_t& frames) const;

private:
    uint64_t base_ = 0, last_ = 0, paused_at_ = 0;
    bool listening_ = false;
};

// --wav (when given, once): the file is opened for the music at rate and the kit's music
// taps into it; when it cannot be, says why and quits with status 1. A write that fails
// is the run's failure.
void midas_wav_start(int rate);
// Finishes the file, if one is open; a failure is the run's.
void midas_wav_finish();
