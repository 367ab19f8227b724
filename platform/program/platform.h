// Sets up the platform layer from g_options before the show: the virtual display card,
// the data directory's search, every output's check, the recorder, the player's
// controls, the signals, the window and the exit path. Returns -1 to go on, else the
// exit status to end with.
#pragma once
#include <string>
#include <vector>

int platform_init();

// A copy of a headless run (platform/program/snapshots.h) becomes the run the command
// line args start, from the frame it is at: the options, their checks, the window and
// the sound output. Ends the program when the options do.
void platform_become_player(const std::vector<std::string>& args);

// After the show: finishes what the platform records (the video). Returns the exit
// status, status itself unless a recording failed.
int platform_finish(int status);
