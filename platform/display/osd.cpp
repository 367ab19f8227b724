// The on-screen display's state. Notes fade on an injected clock, so tests decide
// what time it is.
#include "platform/display/osd.h"

#include <chrono>

namespace {

int64_t steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t (*clock_ms)() = steady_ms;
bool enabled = true;
std::string note;
int bar = -1;
int64_t note_at = 0;
bool help = false;

// Full strength up to and including 1500 ms, then linear: at age 1750 it is 1 - 250/500 = 0.5, and
// from 2000 on 0.
double strength_at(int64_t now) {
    const int64_t age = now - note_at;
    if (note.empty() || age >= osd_hold_ms + osd_fade_ms) return 0;
    if (age <= osd_hold_ms) return 1;
    return 1.0 - static_cast<double>(age - osd_hold_ms) / static_cast<double>(osd_fade_ms);
}

}  // namespace

// note_at is not converted, so a note already up is aged against the new clock's time.
void osd_use_clock(int64_t (*now_ms)()) { clock_ms = now_ms ? now_ms : steady_ms; }
void osd_set_enabled(bool on) { enabled = on; }
bool osd_enabled() { return enabled; }

void osd_note(const std::string& text) {
    note = text;
    bar = -1;
    note_at = clock_ms();
}

void osd_volume(int volume, bool muted) {
    if (muted) {
        osd_note("Muted");
        return;
    }
    osd_note("Volume: " + std::to_string(volume) + "%");
    // Set after osd_note, which resets bar to -1. Only the bar is clamped: 130 reads "Volume:
    // 130%" over a bar of 100.
    bar = volume < 0 ? 0 : volume > 100 ? 100 : volume;
}

void osd_clear_note() {
    note.clear();
    bar = -1;
}

void osd_toggle_help() { help = !help; }
bool osd_help_shown() { return help; }

osd_view osd_current() {
    osd_view v;
    // Notes and help are still recorded while disabled; only the view stays empty.
    if (!enabled) return v;
    v.help = help;
    v.strength = strength_at(clock_ms());
    // A faded note's text stays stored, so it is left out here, which lets osd_showing turn false.
    if (v.strength > 0) {
        v.note = note;
        v.bar = bar;
    }
    return v;
}

bool osd_showing() {
    const osd_view v = osd_current();
    return v.help || !v.note.empty();
}
