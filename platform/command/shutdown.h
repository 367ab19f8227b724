// Ending the program from anywhere: quit handlers (the sound kit stops the music there)
// run once, at any exit, before the screen returns to text mode.
#pragma once
#include <string>
#include <vector>

void platform_on_quit(void (*handler)());
[[noreturn]] void platform_quit(int status);   // runs the handlers, text mode, exit(status)
// Runs the handlers as an exit would, then go_back (which returns to the start
// directory; false with the reason in error ends the program with status 1), and starts
// the program again with args (args[0] is only its name: the same executable runs).
[[noreturn]] void platform_restart(const std::vector<std::string>& args, bool (*go_back)(std::string& error));
bool platform_restarting();   // the handlers run for a restart, not for the end

// SIGINT and SIGTERM end the show through the quit handlers with 130 and 143.
void platform_catch_signals();
void platform_check_signals();   // called wherever the program waits or presents
