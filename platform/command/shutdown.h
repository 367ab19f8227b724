// Ending the program from anywhere: quit handlers (the sound kit stops the music there)
// run once, at any exit, before the screen returns to text mode.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

void platform_on_quit(void (*handler)());
[[noreturn]] void platform_quit(int status);   // runs the handlers, text mode, exit(status)
// Runs the handlers as an exit would, then go_back (which returns to the start
// directory; false with the reason in error ends the program with status 1), and starts
// the program again with args (args[0] is only its name: the same executable runs).
// With a frame (a seek: args start there), a hand-over may play on from a copy of the
// run kept on the way to that frame instead; it never returns when it does.
[[noreturn]] void platform_restart(const std::vector<std::string>& args, bool (*go_back)(std::string& error),
                                   uint64_t frame = 0);
struct restart_hand_over {
    bool (*take)(const std::vector<std::string>& args, uint64_t frame);   // false: start again after all
    void (*abandon)();   // the program starts again: whatever the hand-over kept goes
};
void platform_set_hand_over(const restart_hand_over* hand_over);
bool platform_restarting();   // the handlers run for a restart, not for the end

// The value a signal passed on with sigqueue carries from the original process to the
// player that took over from it.
constexpr int platform_passed_signal = 0x51554c4c;
// SIGINT and SIGTERM end the show through the quit handlers with 130 and 143.
void platform_catch_signals();
void platform_check_signals();   // called wherever the program waits or presents
int platform_caught_signal();    // the signal caught and not yet acted on, else 0
