// Leaving the show from the window: Esc, Q, Alt+F4 and closing the window end the program
// with status 0 through the quit path, so every quit handler (the sound kit stops the
// music there) runs once, newest first, before the exit.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/command/options.h"
#include "platform/command/shutdown.h"
#include "platform/display/screen.h"

namespace {

void first_registered() { std::fprintf(stderr, "[older handler]"); }
void last_registered() { std::fprintf(stderr, "[newer handler]"); }

SDL_Event key(SDL_Keycode sym, Uint16 mod) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

// In the child of the death test: a window, two handlers, the event, one pump.
void leave_with(SDL_Event e) {
    g_options.headless = false;
    platform_on_quit(first_registered);
    platform_on_quit(last_registered);
    screen_init();
    if (SDL_PushEvent(&e) != 1) std::_Exit(98);
    screen_pump_events();
    std::_Exit(99);   // the event was not taken as a way out
}

TEST(ScreenQuit, EscapeAltF4AndClosingTheWindowRunTheQuitHandlersAndExitZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SDL_Event close{};
    close.type = SDL_QUIT;
    const struct {
        const char* what;
        SDL_Event event;
    } cases[] = {
        {"Esc", key(SDLK_ESCAPE, KMOD_NONE)},
        {"Alt+F4", key(SDLK_F4, KMOD_LALT)},
        {"Q", key(SDLK_q, KMOD_NONE)},
        {"window closed", close},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(leave_with(c.event), ::testing::ExitedWithCode(0), "^\\[newer handler\\]\\[older handler\\]$");
    }
}

// Any other key is a key for the show, not a way out.
TEST(ScreenQuit, OtherKeysDoNotEndTheShow) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(leave_with(key(SDLK_F4, KMOD_NONE)), ::testing::ExitedWithCode(99), "");
    EXPECT_EXIT(leave_with(key(SDLK_a, KMOD_NONE)), ::testing::ExitedWithCode(99), "");
}

}  // namespace
