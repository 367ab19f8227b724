// The on-screen display: short notes for what the keys did (paused, muted, the volume
// with a bar, the part jumped to, the screenshot saved) that fade after a moment, and
// the key help. The window draws it over the scaled picture; it never reaches the
// card's memory, so screenshots and recordings stay as the show drew them.
#pragma once
#include <cstdint>
#include <string>

constexpr int64_t osd_hold_ms = 1500;   // a note stays this long at full strength,
constexpr int64_t osd_fade_ms = 500;    // then fades out over this long

// The clock the notes fade on, in milliseconds; null puts back the steady clock.
void osd_use_clock(int64_t (*now_ms)());
void osd_set_enabled(bool on);   // --no-osd turns it off
bool osd_enabled();

void osd_note(const std::string& text);   // replaces the note shown, and its bar
void osd_volume(int volume, bool muted);  // "Volume: N%" with a bar, or "Muted"
void osd_clear_note();
void osd_toggle_help();
bool osd_help_shown();

// What to draw now.
struct osd_view {
    std::string note;      // empty: no note
    int bar = -1;          // the bar's fill under the note, 0 to 100; -1: no bar
    double strength = 0;   // of the note and its bar: 1 full, 0 gone
    bool help = false;
};
osd_view osd_current();
bool osd_showing();   // anything to draw
