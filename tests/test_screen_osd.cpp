// The on-screen display as the window shows it: drawn over the scaled picture, at the
// picture's top left for a note and in its middle for the key help, fading on its own
// clock, and never in the card's memory. On SDL's dummy display, in a child of its own
// for a fresh SDL.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/command/options.h"
#include "platform/display/osd.h"
#include "platform/display/screen.h"
#include "platform/display/screen_scaler.h"
#include "memory_mode.h"

namespace {

int64_t fake_ms = 0;
int64_t fake_clock() { return fake_ms; }

// How the window differs from a plain draw of the memory: the pixels that differ, the
// box around them, and the brightest one (text is white over a grey picture).
struct difference {
    long pixels = 0;
    screen_rect box;
    unsigned brightest = 0;
    screen_rect picture;
};

difference window_difference(const vbe_current_mode& m) {
    difference d;
    SDL_Surface* s = SDL_GetWindowSurface(SDL_GetWindowFromID(1));
    if (!s) return d;
    std::vector<unsigned char> want(static_cast<size_t>(s->pitch) * s->h, 0);
    screen_scaler plain;
    d.picture = screen_picture_rect(s->w, s->h, m, true, false);
    plain.configure(m, d.picture, screen_target_format{s->format->Rshift, s->format->Gshift, s->format->Bshift}, false);
    plain.draw(m, want.data(), s->pitch);
    int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
    for (int y = 0; y < s->h; ++y) {
        const auto* got = reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch);
        const auto* w = reinterpret_cast<const uint32_t*>(want.data() + static_cast<ptrdiff_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            if ((got[x] & 0xFFFFFF) == (w[x] & 0xFFFFFF)) continue;
            ++d.pixels;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            d.brightest = std::max(d.brightest, got[x] >> s->format->Gshift & 255u);
        }
    }
    if (d.pixels) d.box = screen_rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    return d;
}

bool inside(screen_rect in, screen_rect outer) {
    return in.x >= outer.x && in.y >= outer.y && in.x + in.w <= outer.x + outer.w && in.y + in.h <= outer.y + outer.h;
}

#define CHECK(cond, ...)                        \
    if (!(cond)) {                              \
        std::fprintf(stderr, __VA_ARGS__);      \
        std::fprintf(stderr, "\nosd wrong\n");  \
        std::_Exit(1);                          \
    }

void display_over_the_window() {
    g_options.headless = false;
    osd_use_clock(fake_clock);
    screen_init();
    std::vector<uint32_t> memory(320 * 200, 0x404040);
    const std::vector<uint32_t> kept = memory;
    const vbe_current_mode m = memory_mode(320, 200, 32, reinterpret_cast<const unsigned char*>(memory.data()));
    screen_show(m);
    SDL_Window* w = SDL_GetWindowFromID(1);
    CHECK(w && window_difference(m).pixels == 0, "no display yet, yet the window differs");

    struct size_case {
        int w, h;
    };
    for (const size_case& size : {size_case{640, 480}, size_case{1280, 800}, size_case{333, 222}}) {
        SDL_SetWindowSize(w, size.w, size.h);
        fake_ms = 10000;
        osd_note("Paused");
        screen_redraw(m);
        const difference shown = window_difference(m);
        const screen_rect p = shown.picture;
        CHECK(shown.pixels > 0 && shown.brightest >= 0xF0, "%dx%d: no note drawn (%ld pixels)", size.w, size.h, shown.pixels);
        // Over the picture's top left only, and larger in a larger window.
        CHECK(inside(shown.box, screen_rect{p.x, p.y, p.w / 2, p.h / 3}), "%dx%d: the note lies at %d,%d %dx%d",
              size.w, size.h, shown.box.x, shown.box.y, shown.box.w, shown.box.h);
        CHECK(shown.box.h * 30 > p.h && shown.box.h * 5 < p.h, "%dx%d: the note is %d high in %d", size.w, size.h,
              shown.box.h, p.h);
        // Still whole just before the fade, fainter within it, gone after it.
        fake_ms = 10000 + osd_hold_ms;
        screen_redraw(m);
        CHECK(window_difference(m).pixels == shown.pixels, "%dx%d: the note fades early", size.w, size.h);
        fake_ms = 10000 + osd_hold_ms + osd_fade_ms / 2;
        screen_redraw(m);
        const difference fading = window_difference(m);
        CHECK(fading.pixels > 0 && fading.brightest < shown.brightest, "%dx%d: no fade", size.w, size.h);
        fake_ms = 10000 + osd_hold_ms + osd_fade_ms;
        screen_redraw(m);
        CHECK(window_difference(m).pixels == 0, "%dx%d: the faded note stays", size.w, size.h);
    }

    // The volume's bar widens the note; the help sits in the middle until F1 again.
    SDL_SetWindowSize(w, 1280, 800);
    osd_volume(50, false);
    screen_redraw(m);
    const difference volume = window_difference(m);
    osd_note("Volume: 50%");
    screen_redraw(m);
    CHECK(volume.box.h > window_difference(m).box.h, "no bar under the volume");
    osd_clear_note();
    osd_toggle_help();
    screen_redraw(m);
    const difference help = window_difference(m);
    const screen_rect p = help.picture;
    CHECK(help.pixels > 0 && help.box.x > p.x && help.box.x + help.box.w < p.x + p.w &&
              help.box.y + help.box.h / 2 > p.y + p.h / 3 && help.box.y + help.box.h / 2 < p.y + 2 * p.h / 3,
          "no key help in the middle");
    fake_ms += 60000;   // the help does not fade
    screen_redraw(m);
    CHECK(window_difference(m).pixels == help.pixels, "the help fades");
    osd_toggle_help();
    screen_redraw(m);
    CHECK(window_difference(m).pixels == 0, "the help stays");

    // --no-osd: nothing, whatever is said.
    osd_set_enabled(false);
    osd_note("Muted");
    osd_toggle_help();
    screen_redraw(m);
    CHECK(window_difference(m).pixels == 0, "drawn although turned off");

    CHECK(memory == kept, "the display reached the card's memory");
    std::fprintf(stderr, "osd ok\n");
    std::_Exit(0);
}

TEST(ScreenOsd, DrawnOverThePictureFadingOnItsClockNeverInMemory) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(display_over_the_window(), ::testing::ExitedWithCode(0), "osd ok");
}

}  // namespace
