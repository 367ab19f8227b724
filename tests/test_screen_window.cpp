// What the window holds after each present is the frame of that turn, scaled as a plain
// draw would: also when the frame was drawn into the window ahead of its turn and the
// window was resized or lost its pixels before the turn came. On SDL's dummy display,
// in a child of its own for a fresh SDL.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/command/options.h"
#include "platform/display/screen.h"
#include "platform/display/screen_scaler.h"
#include "memory_mode.h"

namespace {

// The window's pixels against a plain draw of the mode's memory into a black target.
bool window_matches(const vbe_current_mode& m, const char* step) {
    SDL_Surface* s = SDL_GetWindowSurface(SDL_GetWindowFromID(1));
    if (!s) return false;
    std::vector<unsigned char> want(static_cast<size_t>(s->pitch) * s->h, 0);
    screen_scaler plain;
    const screen_rect r = screen_picture_rect(s->w, s->h, m, g_options.aspect == aspect_mode::crt, false);
    plain.configure(m, r, screen_target_format{s->format->Rshift, s->format->Gshift, s->format->Bshift}, false);
    plain.draw(m, want.data(), s->pitch);
    for (int y = 0; y < s->h; ++y) {
        const unsigned char* got = static_cast<const unsigned char*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
        for (int x = 0; x < s->w; ++x)
            if ((reinterpret_cast<const uint32_t*>(got)[x] & 0xFFFFFF) !=
                (reinterpret_cast<const uint32_t*>(want.data() + static_cast<ptrdiff_t>(y) * s->pitch)[x] & 0xFFFFFF)) {
                std::fprintf(stderr, "%s: %dx%d window differs at %d,%d\n", step, s->w, s->h, x, y);
                return false;
            }
    }
    return true;
}

void fill(std::vector<uint32_t>& memory, int from_row, int to_row, uint32_t seed) {
    for (int y = from_row; y < to_row; ++y)
        for (int x = 0; x < 320; ++x) memory[320 * y + x] = (seed * 2654435761u) ^ (static_cast<uint32_t>(x) * 40503u + y);
}

void frames_through_the_window() {
    g_options.headless = false;
    screen_init();
    std::vector<uint32_t> memory(320 * 200, 0);
    const vbe_current_mode m = memory_mode(320, 200, 32, reinterpret_cast<const unsigned char*>(memory.data()));
    screen_show(m);
    SDL_Window* w = SDL_GetWindowFromID(1);
    bool ok = w && window_matches(m, "shown");
    for (uint32_t f = 1; ok && f <= 20; ++f) {
        // Whole frames, a band, nothing, a row at each edge, then the first again.
        if (f < 5) fill(memory, 0, 200, f);
        else if (f < 10) fill(memory, 60 + f, 90 + f, f);
        else if (f == 12) fill(memory, 0, 1, f);
        else if (f == 13) fill(memory, 199, 200, f);
        else if (f > 14) fill(memory, 0, 200, f % 2);
        screen_draw_ahead(m);
        ok = screen_present(m) && window_matches(m, "a frame drawn ahead");
    }
    // Resized between the draw and the turn: the new surface gets the frame whole.
    fill(memory, 0, 200, 77);
    screen_draw_ahead(m);
    SDL_SetWindowSize(w, 700, 500);
    ok = ok && screen_present(m) && window_matches(m, "resized before its turn");
    // The window lost its pixels and said so: drawn again whole, not just the changes.
    fill(memory, 100, 120, 78);
    screen_draw_ahead(m);
    SDL_Surface* s = SDL_GetWindowSurface(w);
    std::memset(s->pixels, 0x55, static_cast<size_t>(s->pitch) * s->h);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    e.window.windowID = SDL_GetWindowID(w);
    SDL_PushEvent(&e);
    ok = ok && screen_present(m) && window_matches(m, "exposed before its turn");
    // Presented without a frame drawn ahead (a redraw while paused) and drawn twice ahead.
    fill(memory, 30, 40, 79);
    screen_redraw(m);
    ok = ok && window_matches(m, "redrawn");
    fill(memory, 10, 20, 80);
    screen_draw_ahead(m);
    fill(memory, 150, 160, 81);
    screen_draw_ahead(m);
    ok = ok && screen_present(m) && window_matches(m, "drawn twice ahead");
    std::fprintf(stderr, ok ? "window ok\n" : "window wrong\n");
    std::_Exit(0);
}

// The window opens in the picture's own shape: no bars until the user resizes it.
void window_size(aspect_mode aspect, scale_mode scale) {
    g_options.headless = false;
    g_options.aspect = aspect;
    g_options.scale = scale;
    screen_init();
    int w = 0, h = 0;
    SDL_GetWindowSize(SDL_GetWindowFromID(1), &w, &h);
    SDL_Rect usable;
    SDL_GetDisplayUsableBounds(0, &usable);
    std::fprintf(stderr, "window %dx%d in %dx%d\n", w, h, usable.w, usable.h);
    std::_Exit(0);
}

TEST(ScreenWindow, OpensInThePicturesShape) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // SDL's dummy display is 1024x768: the largest multiple within 90% of it.
    EXPECT_EXIT(window_size(aspect_mode::crt, scale_mode::sharp), ::testing::ExitedWithCode(0), "window 640x480 in 1024x768");
    EXPECT_EXIT(window_size(aspect_mode::square, scale_mode::sharp), ::testing::ExitedWithCode(0),
                "window 640x400 in 1024x768");
    EXPECT_EXIT(window_size(aspect_mode::crt, scale_mode::integer), ::testing::ExitedWithCode(0),
                "window 640x400 in 1024x768");   // 2x2: 3x4 is too tall
}

TEST(ScreenWindow, EachTurnShowsItsFrameDrawnAheadOrNot) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(frames_through_the_window(), ::testing::ExitedWithCode(0), "window ok");
}

}  // namespace
