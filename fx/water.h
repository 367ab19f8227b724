// The water surface: a two-buffer ripple height field over a displaced picture. The
// boat scene drives the same field with the same drop, step and view routines.
#pragma once
#include <vector>

// The show's first effect: a fade in, rain, the boat scene (barca, scenes/boat.h),
// rain again, the portraits, calm water and a fade out; returns after its last cue.
void waterfx();

// The two height fields (320x200 ints, index 320*y + x, never negative): old holds the
// latest heights, new_ the ones before, which the next step overwrites; swapped every
// frame. ("new" itself is a keyword.)
extern int* old;
extern int* new_;

// One step of the wave rule over cells 4801..59840: reads old, overwrites nw.
void dowater(const int* old, int* nw);
// Draws the water view of the planar picture buffer into vesabuffer (offsets
// 4801..59200), displaced and brightened by the heights nw.
void plotwater(const int* nw, const unsigned char* buffer);
// The baseline loop of plotwater; the instruction-set paths of plotwater, baseline
// ("plain") first, the best one this CPU runs the default. Chosen by name so that
// tests run every path this machine has; select is false (and changes nothing) for a
// path it cannot run.
void plotwater_plain(const int* nw, const unsigned char* buffer);
std::vector<const char*> plotwater_paths();
bool plotwater_path_select(const char* name);
const char* plotwater_path_current();
// Stamps a 3x3 drop centred on cell (x, y) of old; cells outside the field are skipped.
void goccia(int* old, int x, int y);
// Adds the grey level of a planar xwid x ywid sprite to the field dest at (x, y).
void putsprite32water(int x, int y, int xwid, int ywid, const unsigned char* spr, int* dest);
