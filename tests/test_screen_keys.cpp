// The window's keys reach the player's controls: each SDL key, pumped from the event
// queue of a window on SDL's dummy display, does what the help says. Each case runs in
// a child of its own, so every one starts from a fresh player.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/command/options.h"
#include "platform/display/osd.h"
#include "platform/display/screen.h"
#include "platform/program/controls.h"
#include "platform/sound/midas.h"

namespace {

constexpr SDL_Keycode double_click = -1;   // not a key: two clicks of the left button

SDL_Event event(SDL_Keycode sym) {
    SDL_Event e{};
    if (sym == double_click) {
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.clicks = 2;
        return e;
    }
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    return e;
}

// In the child: a window in the third part, the keys, one pump, then what became of it.
void press(std::vector<SDL_Keycode> keys) {
    g_options.headless = false;
    screen_init();
    controls_part_started(2, 9, "logo");
    for (SDL_Keycode k : keys) {
        SDL_Event e = event(k);
        if (SDL_PushEvent(&e) != 1) std::_Exit(98);
    }
    screen_pump_events();
    int jump = -1;
    bool shot = false, pause = false;
    controls_pending(jump, shot, pause);
    std::fprintf(stderr, "[%s] jump %d shot %d pause %d mute %d volume %d help %d full %d\n",
                 SDL_GetWindowTitle(SDL_GetWindowFromID(1)), jump, shot, pause, MIDASgetMute(), MIDASgetVolume(),
                 osd_help_shown(), screen_fullscreen());
    std::_Exit(0);
}

TEST(ScreenKeys, EveryKeyDoesWhatTheHelpSays) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* what;
        std::vector<SDL_Keycode> keys;
        const char* state;
    } cases[] = {
        {"nothing", {}, "\\[Quillon: logo \\(3/9\\)\\] jump -1 shot 0 pause 0 mute 0 volume 100"},
        {"Space", {SDLK_SPACE}, "\\[Quillon: logo \\(3/9\\) - paused\\] jump -1 shot 0 pause 1"},
        {"P twice", {SDLK_p, SDLK_p}, "\\[Quillon: logo \\(3/9\\)\\] jump -1 shot 0 pause 0"},
        {"Right", {SDLK_RIGHT}, "jump 3 "},
        {"Page Down", {SDLK_PAGEDOWN}, "jump 3 "},
        {"Left at the part's start", {SDLK_LEFT}, "jump 1 "},
        {"Page Up at the part's start", {SDLK_PAGEUP}, "jump 1 "},
        {"Home", {SDLK_HOME}, "jump 0 "},
        {"F12", {SDLK_F12}, "shot 1 "},
        {"Print Screen", {SDLK_PRINTSCREEN}, "shot 1 "},
        {"M", {SDLK_m}, "\\[Quillon: logo \\(3/9\\) - muted\\] .* mute 1 volume 100"},
        {"minus", {SDLK_MINUS, SDLK_KP_MINUS}, "mute 0 volume 80"},
        {"plus after minus", {SDLK_MINUS, SDLK_PLUS}, "volume 100"},
        {"equals is plus unshifted", {SDLK_MINUS, SDLK_EQUALS}, "volume 100"},
        {"keypad plus unmutes", {SDLK_m, SDLK_KP_MINUS, SDLK_KP_PLUS}, "mute 0 volume 100"},
        {"S", {SDLK_s}, "shot 1 "},
        {"9", {SDLK_9}, "mute 0 volume 90"},
        {"0 after 9", {SDLK_9, SDLK_9, SDLK_0}, "volume 90"},
        {"0 unmutes", {SDLK_m, SDLK_9, SDLK_0}, "mute 0 volume 100"},
        {"F1", {SDLK_F1}, "help 1 full 0"},
        {"F1 twice", {SDLK_F1, SDLK_F1}, "help 0 full 0"},
        {"F", {SDLK_f}, "help 0 full 1"},
        {"F twice", {SDLK_f, SDLK_f}, "full 0"},
        {"double click", {double_click}, "help 0 full 1"},
        {"another key", {SDLK_a}, "jump -1 shot 0 pause 0 mute 0 volume 100 help 0 full 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(press(c.keys), ::testing::ExitedWithCode(0), c.state);
    }
}

// Ahead of --start (the frames computed but not yet shown) the keys wait: a pause or a
// mute then would hold the music while the show goes on to its first frame.
void press_leading_in() {
    g_options.start_frame = 1000;
    press({SDLK_SPACE, SDLK_m, SDLK_MINUS, SDLK_RIGHT});
}

TEST(ScreenKeys, KeysAheadOfTheStartAreNotTaken) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(press_leading_in(), ::testing::ExitedWithCode(0), "jump -1 shot 0 pause 0 mute 0 volume 100");
}

}  // namespace
