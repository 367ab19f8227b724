// Which show frames reach the display. The show's clock runs at --fps; a display that
// refreshes at another rate (60, 75, 120, 144 Hz) shows, at each refresh, the newest
// frame finished by then. So a frame is shown when a refresh falls within its turn, and
// at 70 frames a second on 60 Hz one frame in seven is never shown, spread evenly.
#pragma once
#include <cstdint>

// Frame n's turn is [n/fps, (n+1)/fps); refreshes come at k/hz from 0 (hz in mHz so
// 59.94 Hz is exact). True when one of them falls within the turn.
bool display_frame_shown(uint64_t n, int fps, int64_t refresh_mhz);

// The same on the wall clock, with the time of the last refresh seen (a vsync'd
// present returns just after it) as the phase: true when a refresh comes between now
// and now + frame_ns.
bool display_refresh_within(int64_t now_ns, int64_t frame_ns, int64_t last_refresh_ns, int64_t refresh_mhz);

void display_count(bool shown);   // one show frame, shown or skipped
uint64_t display_frames_shown();
uint64_t display_frames_skipped();
int64_t display_refresh_mhz();    // the refresh the frames are paced to; 0 = none (every frame shown)
void display_set_refresh_mhz(int64_t mhz);
