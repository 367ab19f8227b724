// The logo scene: a plasma lit by a grey picture fills the frame and a 3D logo, its
// environment map taken from the plasma's own bottom-right corner, tumbles over it,
// settles into its final pose, and the frame fades to white and into a still picture.
#pragma once
#include <vector>

#include "engine3d/records.h"

// The show's third effect; returns when the music has passed its cue.
void logo();

constexpr int logo_envmap_bytes = 128 * 128 * 4;   // 128x128 texels of 4 bytes

struct logostate {
    TOBJECT alias;      // the logo: shares object 0's arrays, own pose and env map
    int i1, j1, k1;     // plasma phase counters
    int bx, by, bz;     // 1 once an angle has settled
};

// Points the scene camera, builds alias from object 0 of scenalogo with env as its
// environment map, and chooses its render type.
void logo_setup(logostate* s, unsigned char* env);

// Advances the phase counters and draws the plasma into frame (a planar frame), filling
// the 128x128 environment map of alias in the same pass.
void logo_plasma(logostate* s, unsigned char* frame);
// The instruction-set paths of logo_plasma, baseline ("plain") first, the best one this
// CPU runs the default; chosen by name so that tests run every path this machine has
// (select is false, and changes nothing, for one it cannot run).
std::vector<const char*> logo_plasma_paths();
bool logo_plasma_path_select(const char* name);
const char* logo_plasma_path_current();

// One frame's rotation of alias, wrapped: the free tumble, and the turn into the pose.
void logo_tumble(logostate* s);
void logo_settle(logostate* s);
