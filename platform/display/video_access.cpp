// The presentation bracket. Our video memory is always reachable, so begin only marks
// the start for measurements; end is where a finished picture leaves the program: paced to the frame
// clock, shown, captured if asked for, and counted. The window gets the frame ready
// before the wait, while the frame just written is still in the cache.
#include "platform/display/video_access.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/command/options.h"
#include "platform/display/display_pacing.h"
#include "platform/display/frame_clock.h"
#include "platform/display/frame_pacing.h"
#include "platform/display/screen.h"
#include "platform/display/screenshot.h"
#include "platform/display/vbe_bios.h"
#include "platform/files/output_file.h"

namespace {

void (*after_present)() = nullptr;
void (*after_lead_in)(uint64_t) = nullptr;
void (*clip_end)() = nullptr;

bool leading_in() { return frame_clock_presented() + 1 < g_options.start_frame; }
bool led_in = false;   // frames were computed unseen since the last one shown

// Ahead of --start (or a seek's frame) the frames are computed as a whole run computes
// them, on the virtual clock with the music following, but not shown, paced, captured
// or recorded.
void lead_in_frame() {
    led_in = true;
    const uint64_t n = frame_clock_count_frame();
    if (!g_options.headless && n % 256 == 0) screen_pump_events();   // the window answers; Esc ends it
    frame_clock_notify(n);
    if (after_lead_in) after_lead_in(n);
}

}  // namespace

void video_access_after_present(void (*step)()) { after_present = step; }
void video_access_after_lead_in(void (*step)(uint64_t)) { after_lead_in = step; }
void video_access_on_clip_end(void (*end)()) { clip_end = end; }

bool video_access_begin() {
    frame_clock_begin();
    return !leading_in();
}

void video_access_end(int first_row, int rows) {
    vbe_rows_written(first_row, rows);   // shown or not, the window must redraw them
    if (leading_in()) {
        lead_in_frame();
        return;
    }
    // The first frame shown after them takes its turn from now, not from the last shown.
    if (led_in) frame_clock_resume();
    led_in = false;
    const vbe_current_mode& mode = vbe_current();
    if (!g_options.headless) screen_draw_ahead(mode);
    frame_clock_pace();
    // Headless, the display is a virtual one at --display-hz on the virtual clock.
    display_count(g_options.headless
                      ? display_frame_shown(frame_clock_presented(), frame_clock_rate(), display_refresh_mhz())
                      : screen_present(mode));
    if (after_present) after_present();
    uint64_t n = frame_clock_count_frame();
    if (std::find(g_options.shots.begin(), g_options.shots.end(), static_cast<long>(n)) != g_options.shots.end()) {
        char name[32];
        std::snprintf(name, sizeof name, "shot-%06llu.png", static_cast<unsigned long long>(n));
        std::string path = g_options.out_dir + "/" + name;
        std::string error;
        if (!screenshot_write_png(path, mode, error))
            output_report_failure("cannot write " + path + ": " + error);
    }
    frame_clock_notify(n);
    output_stop_if_failed();
    if (g_options.length_frames > 0 && n + 1 >= g_options.start_frame + g_options.length_frames && clip_end) clip_end();
}
