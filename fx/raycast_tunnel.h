// The ray-cast tunnel (the show's fifth effect) and the steps of one frame, callable on
// prepared buffers.
#pragma once
#include <vector>

// The show's fifth effect; returns when the music has passed its cue.
void djtunfx();

struct vect {
    double x, y, z;
};

struct rotvect {
    int x, y, z;   // angles in 2048 steps per turn, indices into sint and cost
};

// 16.16 fixed point: u the texture column along the axis, v the row around it (bits
// 16..23 used), l the fog depth, at most 16711680 (255.0).
struct rayinfo {
    int u, v, l;
};

constexpr int ray_fog_limit = 16711680;

extern rayinfo ray[1000];   // 25 rows of 40 rays, one per 8x8 block corner
extern int def1[256];       // sideways shift of each texture row

void calcdist(int* def1);
void DoTexture(const int* map, const unsigned char* tex, unsigned char* textmap, int cnt, const int* def1);
// The same one texel at a time: the reference the fast path is held to.
void DoTexture_plain(const int* map, const unsigned char* tex, unsigned char* textmap, int cnt, const int* def1);
// DoTexture's instruction-set paths, baseline ("plain") first; the last is the default.
// A test or benchmark selects one by name (false if this CPU cannot run it).
std::vector<const char*> DoTexture_paths();
bool DoTexture_path_select(const char* name);
const char* DoTexture_path_current();
void DoTunnel(vect origine, const unsigned char* textmap, rotvect ang);
void rotate(vect* v, rotvect ang);

// The two halves of DoTunnel: one ray against the cylinder of radius 256 about the z
// axis, and the block fill from the ray table into vesabuffer.
rayinfo castray(const vect& origine, const vect& direzione);
void fillblocks(const unsigned char* textmap);
// The same one pixel at a time: the reference the fast path is held to.
void fillblocks_plain(const unsigned char* textmap);
// fillblocks' paths, as DoTexture's.
std::vector<const char*> fillblocks_paths();
bool fillblocks_path_select(const char* name);
const char* fillblocks_path_current();
