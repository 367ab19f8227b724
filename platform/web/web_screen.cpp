// The screen and the key poll in the browser build: the card's video memory drawn into
// the page's canvas once per presented frame, which is also where the show's blocking
// loop yields to the browser and is paced to its frame's turn on the music's clock.
// Under node there is no page and every run is headless.
#include <cstdint>
#include <vector>

#include "platform/command/options.h"
#include "platform/command/shutdown.h"
#include "platform/display/frame_clock.h"
#include "platform/display/screen.h"
#include "platform/display/screenshot.h"
#include "platform/program/console.h"
#include "platform/program/controls.h"
#include "platform/web/web_page.h"

namespace {

bool key_pressed = false;
int pace_fps = 70;
std::vector<unsigned char> rgb, rgba;

void take_keys() {
    platform_check_signals();
    for (int k; (k = web_page_take_key()) >= 0;) {
        const auto key = static_cast<player_key>(k);
        if (key == player_key::escape) platform_quit(0);
        key_pressed = true;
        // Part jumps start the program again and F12 writes a file: neither has a place
        // in the page (reload with ?part=NAME to jump), so only the music's keys act.
        switch (key) {
        case player_key::space:
        case player_key::p:
        case player_key::m:
        case player_key::plus:
        case player_key::minus:
            controls_press(key);
            break;
        default:
            break;
        }
    }
}

void draw(const vbe_current_mode& m, bool at_its_turn) {
    if (!m.graphics) return;
    const std::size_t pixels = static_cast<std::size_t>(m.width) * m.height;
    rgb.resize(pixels * 3);
    rgba.resize(pixels * 4);
    screenshot_decode_rgb(m, rgb.data());
    for (std::size_t i = 0; i < pixels; ++i) {
        rgba[4 * i] = rgb[3 * i];
        rgba[4 * i + 1] = rgb[3 * i + 1];
        rgba[4 * i + 2] = rgb[3 * i + 2];
        rgba[4 * i + 3] = 255;
    }
    web_page_draw(rgba.data(), m.width, m.height, at_its_turn);
}

// A headless run on a page (?headless: the virtual clock, as fast as the frames are
// computed, nothing heard) still shows each presented frame and lets the browser
// breathe once per frame, after the frame is counted: the page stays responsive and the
// show's code takes the same path through each yield as when it plays.
void show_after_frame(uint64_t) {
    draw(vbe_current(), false);
    web_page_wait_until(0);
}

}  // namespace

void screen_init() {
    if (!web_page_present()) {
        g_options.headless = true;
        return;
    }
    if (g_options.headless) {
        static bool listening = false;
        if (!listening) frame_clock_add_listener(show_after_frame);
        listening = true;
        return;
    }
    // The page paces by the music's clock; the frame clock's own sleep would block the browser.
    pace_fps = g_options.fps;
    g_options.fps = 0;
}

void screen_show(const vbe_current_mode& m) {
    if (!g_options.headless) web_page_show(m.width, m.height);
}

void screen_hide() {
    if (!g_options.headless) web_page_hide();
    key_pressed = false;   // only a key pressed while the text is shown counts
}

bool screen_present(const vbe_current_mode& m) {
    if (g_options.headless) return false;
    draw(m, true);
    // This frame's turn: frame n is shown at (n - 1) / fps after the music started.
    const double due = pace_fps > 0 ? static_cast<double>(frame_clock_presented()) * 1000.0 / pace_fps : 0.0;
    web_page_wait_until(due);
    take_keys();
    return true;
}

// The page draws a frame as it presents it: there is nothing to get ready ahead.
void screen_draw_ahead(const vbe_current_mode&) {}

void screen_redraw(const vbe_current_mode& m) {
    if (g_options.headless) return;
    take_keys();
    draw(m, false);
}

void screen_pump_events() {
    if (!g_options.headless) take_keys();
}

bool screen_take_key() {
    screen_pump_events();
    const bool k = key_pressed;
    key_pressed = false;
    return k;
}

void screen_shutdown() {}

void screen_set_title(const char* title) {
    if (!g_options.headless) web_page_title(title);
}

bool screen_fullscreen() { return false; }

void screen_idle(const vbe_current_mode& m) {
    if (g_options.headless) return;
    web_page_sleep(15);   // about one refresh; the clock stands still while paused
    screen_redraw(m);
}

bool platform_key_available() {
    // Headless there is no keyboard: as at the end of a terminal's input, the wait ends.
    if (g_options.headless) return true;
    web_page_sleep(15);   // the caller polls in a loop: between polls the page sleeps
    return screen_take_key();
}
