// The bump tunnel: three scrolling copies of the tunnel texture summed into a relief,
// smoothed, and shaded by two moving light spots over a bump-displaced texture.
#pragma once
#include <vector>

// The show's ninth effect; returns when the music has passed its cue.
void tunnelfx();

// Restores the tunnel texture in tex from textorg and scales it to a third, so that
// three samples sum to at most 255.
void scaletunneltex();
// The three tunnel layers for frame cnt into the 320x200 height plane.
void dotunn(const int* map, const unsigned char* tex, int cnt, unsigned char* buffer);
// The baseline loop of dotunn; the instruction-set paths of dotunn, baseline ("plain")
// first, the best one this CPU runs the default. Chosen by name so that tests run every
// path this machine has; select is false (and changes nothing) for a path it cannot run.
void dotunn_plain(const int* map, const unsigned char* tex, int cnt, unsigned char* buffer);
std::vector<const char*> dotunn_paths();
bool dotunn_path_select(const char* name);
const char* dotunn_path_current();
// Recursive in-place smoothing of the plane, walked backwards over offsets 63679..322.
void smooth8(unsigned char* bf);
// The baseline loop of smooth8 and the paths of smooth8, as dotunn's are.
void smooth8_plain(unsigned char* bf);
std::vector<const char*> smooth8_paths();
bool smooth8_path_select(const char* name);
const char* smooth8_path_current();
// The light's column and row for the path angle rad (a figure of eight).
void lightpath(double rad, int* lx, int* ly);
// The next path angle: one step on, back to exactly 0 after a turn.
double nextrad(double rad);

namespace fx {
// Bump shading of rows 0..198 into the red and green planes of vesabuffer.
void _bump(const unsigned char* lmap, const unsigned char* emap1, int lx, int ly, const unsigned char* h);
// The baseline loop of _bump and the paths of _bump, as dotunn's are.
void _bump_plain(const unsigned char* lmap, const unsigned char* emap1, int lx, int ly, const unsigned char* h);
std::vector<const char*> bump_paths();
bool bump_path_select(const char* name);
const char* bump_path_current();
}  // namespace fx
