// The zoom blur (the show's eighth effect).
#pragma once
#include <vector>

// The show's eighth effect; returns when the music has passed its cue.
void zblur();

// Adds one copy of org, magnified by fact about (160, 100), onto dest as a signed
// brightness change. Both are planar frames; fact is at least 1.
void domblur(const unsigned char* org, unsigned char* dest, double fact);

// The instruction-set paths of domblur's per-pixel pass, baseline ("plain") first; the
// best one this CPU runs is the default. Chosen by name so that tests run every path
// this machine has; select is false (and changes nothing) for a path it cannot run.
std::vector<const char*> domblur_paths();
bool domblur_path_select(const char* name);
const char* domblur_path_current();
