// Ending the program from anywhere: quit handlers (the sound kit stops the music there)
// run once, at any exit, before the screen returns to text mode.
#pragma once
#include <string>
#include <vector>

void platform_on_quit(void (*handler)());
[[noreturn]] void platform_quit(int status);   // runs the handlers, text mode, exit(status)
// Runs the handlers as an exit would, returns to the start directory and starts the
// program again with args (args[0] is only its name: the same executable runs).
[[noreturn]] void platform_restart(const std::vector<std::string>& args);
bool platform_restarting();   // the handlers run for a restart, not for the end
