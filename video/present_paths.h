// The instruction-set paths of the 24-bit and pixel-doubling conversions (one table)
// and of the 32-bit one (another). The best path the CPU runs is chosen at the first
// presentation; a path can also be chosen by name, so that tests run every path this
// machine has.
#pragma once
#include <vector>

#include "video/path_table.h"

// The paths this machine runs, baseline first; the last is the default.
std::vector<const char*> present_paths();
// Selects a path by name; false (and no change) if this machine cannot run it.
bool present_path_select(const char* name);
const char* present_path_current();

// The kernels behind the paths. frame is a planar frame; screen the 320x200x24
// screen (to24) or screen row 40 of the 640x480x32 one (doubled).
void to24_plain(const unsigned char* frame, unsigned char* screen);
void doubled_plain(const unsigned char* frame, unsigned char* screen);
#if defined(QUILLON_X86_PATHS)
void to24_avx2(const unsigned char* frame, unsigned char* screen);
void doubled_avx2(const unsigned char* frame, unsigned char* screen);
#endif

// blit32noblur's paths, as the table above; the plain loop makes 320x200x32 screen
// words (0x00RRGGBB) of a planar frame.
std::vector<const char*> blit32noblur_paths();
bool blit32noblur_path_select(const char* name);
const char* blit32noblur_path_current();
void blit32noblur_plain(const unsigned char* frame, unsigned char* screen);
