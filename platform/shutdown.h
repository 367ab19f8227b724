// Ending the program from anywhere: quit handlers (the sound kit stops the music there)
// run once, at any exit, before the screen returns to text mode.
#pragma once

void platform_on_quit(void (*handler)());
[[noreturn]] void platform_quit(int status);   // runs the handlers, text mode, exit(status)
