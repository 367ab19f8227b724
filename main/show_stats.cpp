/*
 * Collects frame counts, frame times, dropped turns and cue times per effect and prints them as a
 * table. show_stats_install hooks into the effect loop and the frame clock, so it has to run
 * before demo_main. After that on_effect picks the row in current, on_begin adds the time since
 * last_end to it, and on_end counts the frame and sets last_end again. Cues are found by comparing
 * curr_effect with cues_known at these calls, not at the moment the music sends them.
 */
#include "main/show_stats.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "main/demo.h"
#include "main/music.h"
#include "platform/display/display_pacing.h"
#include "platform/display/frame_clock.h"

namespace {

using clock_type = std::chrono::steady_clock;

struct effect_row {
    bool ran = false;
    uint64_t frames = 0;
    uint64_t dropped = 0;   // turns of the clock that passed without a frame
    double total_ms = 0, worst_ms = 0;
};

struct cue_seen {
    int number;
    uint64_t frame;   // frames presented when it was first seen
    double seconds;
    int effect;
};

// Index 9, one past the effects, which is why rows has ten entries.
constexpr int fade_row = demo_effect_count;   // the fade to black after the last effect
effect_row rows[demo_effect_count + 1];
int current = -1;   // the row frames go to; -1 between effects
clock_type::time_point last_end, show_start;
bool started = false;
int cues_known = 0;
uint64_t dropped_seen = 0;
std::vector<cue_seen> cues;
void (*chained)(int, bool) = nullptr;

void note_cues() {
    if (!started) return;   // no effect ran: nothing was seen
    const int now = curr_effect.load();
    while (cues_known < now) {
        const uint64_t frame = frame_clock_presented();
        // A virtual clock goes by frames: 140 of them at 70 a second give 2.0 seconds, however
        // long they took to make.
        const double seconds = frame_clock_virtual()
                                   ? static_cast<double>(frame) / frame_clock_rate()
                                   : std::chrono::duration<double>(clock_type::now() - show_start).count();
        cues.push_back({++cues_known, frame, seconds, current});
    }
}

void on_effect(int index, bool starting) {
    if (starting) {
        if (!started) {
            // Cues before a part chosen with --part count as heard without being seen.
            started = true;
            show_start = clock_type::now();
            cues_known = curr_effect.load();
        }
        note_cues();
        current = index;
        rows[index].ran = true;
        last_end = clock_type::now();   // the first frame's time includes the effect's set-up
    } else {
        // Called while current still names this effect, so the cue that ended it is listed under
        // it.
        note_cues();
        // The fade gets no hook call of its own, so the end of effect 8 opens its row.
        current = index == demo_effect_count - 1 ? fade_row : -1;
        if (current == fade_row) {
            rows[fade_row].ran = true;
            last_end = clock_type::now();
        }
    }
    if (chained) chained(index, starting);
}

void on_begin() {
    if (current < 0) return;
    // Time between on_begin and on_end is left out, as last_end is taken in on_end.
    const double ms = std::chrono::duration<double, std::milli>(clock_type::now() - last_end).count();
    effect_row& r = rows[current];
    r.total_ms += ms;
    r.worst_ms = std::max(r.worst_ms, ms);
}

void on_end() {
    const uint64_t dropped = frame_clock_dropped();
    if (current >= 0) {
        ++rows[current].frames;
        rows[current].dropped += dropped - dropped_seen;
    }
    // Updated between effects as well, so turns dropped there are not charged to the next row.
    dropped_seen = dropped;
    note_cues();
    last_end = clock_type::now();
}

// The time a copy of the run spent frozen is no frame's and no part of the show's.
void on_thaw() {
    const clock_type::time_point now = clock_type::now();
    // If last_end was at 10 s and the thaw comes at 70 s, show_start moves 60 s later and cue
    // times go on from 10 s.
    show_start += now - last_end;
    last_end = now;
}

}  // namespace

// Call it once: a second call would store on_effect in its own chain, and it would then call
// itself without end.
void show_stats_install() {
    chained = demo_on_effect;
    demo_on_effect = on_effect;
    frame_clock_add_bracket(on_begin, on_end);
    frame_clock_on_thaw(on_thaw);
}

void show_stats_print(std::FILE* out) {
    note_cues();
    std::fprintf(out, "quillon: statistics (%d frames a second, %s clock)\n", frame_clock_rate(),
                 frame_clock_virtual() ? "virtual" : "wall");
    std::fprintf(out, "  %-10s %8s %9s %9s %8s\n", "effect", "frames", "mean ms", "worst ms", "dropped");
    for (int i = 0; i <= demo_effect_count; ++i) {
        const effect_row& r = rows[i];
        if (!r.ran) continue;
        const double mean = r.frames ? r.total_ms / static_cast<double>(r.frames) : 0.0;
        std::fprintf(out, "  %-10s %8llu %9.3f %9.3f %8llu\n", i == fade_row ? "fade-out" : demo_effects[i].name,
                     static_cast<unsigned long long>(r.frames), mean, r.worst_ms,
                     static_cast<unsigned long long>(r.dropped));
    }
    const int64_t refresh = display_refresh_mhz();
    std::fprintf(out, "  display: %llu frames shown, %llu skipped", static_cast<unsigned long long>(display_frames_shown()),
                 static_cast<unsigned long long>(display_frames_skipped()));
    if (refresh > 0) std::fprintf(out, " (%.3f Hz refresh)\n", static_cast<double>(refresh) / 1000);
    else std::fprintf(out, " (every frame: no refresh to pace to)\n");
    for (const cue_seen& c : cues) {
        // An effect of -1, a cue first seen between effects, prints as a dash; 9 is outside
        // demo_effects and needs its own name.
        const char* in = c.effect >= 0 && c.effect < demo_effect_count ? demo_effects[c.effect].name
                         : c.effect == fade_row                          ? "fade-out"
                                                                         : "-";
        std::fprintf(out, "  cue %2d after frame %7llu (%8.3f s) in %s\n", c.number,
                     static_cast<unsigned long long>(c.frame), c.seconds, in);
    }
    std::fflush(out);
}
