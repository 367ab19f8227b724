// Compositing on planar frames: pictures and sprites laid over a frame, and a flash.
// None of them clips: callers keep sprites inside the 320x200 frame.
#pragma once
#include <vector>

// Every pixel of spr that is not pure black (0, 0, 0) replaces the pixel of dest.
void putscreen32clip0(const unsigned char* spr, unsigned char* dest);
// The same one pixel at a time: the reference the fast paths are held to.
void putscreen32clip0_plain(const unsigned char* spr, unsigned char* dest);
// putscreen32clip0's instruction-set paths, baseline ("plain") first; the last is the
// default. A test or benchmark selects one by name (false if this CPU cannot run it).
std::vector<const char*> putscreen32clip0_paths();
bool putscreen32clip0_path_select(const char* name);
const char* putscreen32clip0_path_current();

// Adds the non-black pixels of a planar xwid x ywid sprite to dest at (x, y),
// each component limited to 255.
void putsprite32add(int x, int y, int xwid, int ywid, const unsigned char* spr, unsigned char* dest);

// Every byte of the frame gains amount, limited to 255 (and, below, to 0).
void flash(int amount, unsigned char* frame);
