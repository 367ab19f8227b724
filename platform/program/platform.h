// Sets up the platform layer from g_options before the show: the virtual display card,
// the data directory's search, every output's check, the recorder, the player's
// controls, the signals, the window and the exit path. Returns -1 to go on, else the
// exit status to end with.
#pragma once

int platform_init();

// After the show: finishes what the platform records (the video). Returns the exit
// status, status itself unless a recording failed.
int platform_finish(int status);
