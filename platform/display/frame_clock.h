// The show's one clock: presented frames. In a window the presentation holds a steady
// rate (--fps); headless, each presented frame advances show time by exactly 1/fps.
#pragma once
#include <cstdint>

uint64_t frame_clock_presented();   // frames presented so far
int frame_clock_rate();             // frames per second of the virtual clock (never 0)
bool frame_clock_virtual();         // true in headless runs: time follows frames exactly
// Frames the show did not present in their turn because it fell more than four frames
// behind the wall clock, and so behind its music (0 on the virtual clock).
uint64_t frame_clock_dropped();
void frame_clock_count_dropped(uint64_t frames);   // dropped by the music's clock (see below)

// Called on the main thread after each presented frame (headless runs use it to advance
// the music to the new frame's time before the next frame is computed).
using frame_listener = void (*)(uint64_t presented);
void frame_clock_add_listener(frame_listener listener);

// In a window, music that is heard holds each frame to its turn on the music's own
// clock instead of the wall clock: turn says how long until frame next is due (0 or
// less: it is due, or late), false when the music gives no turn (none plays, none is
// heard, or it does not pace) and the wall clock paces. A frame far behind the music
// drops the turns it missed, as on the wall clock.
using frame_music_turn = bool (*)(uint64_t next, int64_t& wait_ns);
void frame_clock_follow_music(frame_music_turn turn);

// A measuring bracket around each frame (main thread): begin runs when a presentation
// starts, end after the frame listeners of the frame just presented, so the time from
// an end to the next begin is the time spent computing the next picture.
void frame_clock_add_bracket(void (*begin)(), void (*end)());
// A copy of the run kept frozen goes on (a snapshot that became the player): whoever
// measures wall time between frames leaves out the time it spent frozen.
void frame_clock_on_thaw(void (*thawed)());
void frame_clock_thawed();
