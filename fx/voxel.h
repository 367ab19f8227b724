// The voxel landscape (the show's sixth effect) and the steps of one frame, callable on
// prepared buffers. Map coordinates are 16.16 texels: bits 16..23 the texel, bits 8..15
// the bilinear fraction.
#pragma once
#include <vector>

// The show's sixth effect; returns when the music has passed its cue.
void voxelfx();

// One screen column's state while the slices are drawn near to far. r, g, b hold the
// column's colour in 16.16, or a hidden-point marker: r = -(texel index), g and b its
// x and y fractions; r = -1 means no colour yet.
struct voxbuf {
    int y;   // highest row drawn so far
    int r, g, b;
};

struct rgbvar {
    int r, g, b;   // 16.16
};

extern voxbuf sux[320];
// The three planes of cmap, each followed by its guard row and one byte.
extern unsigned char colourplanes[3][65793];

// Height the voxel effect gives the one height-map byte its plasma never writes.
constexpr unsigned char hmap_origin_height = 128;

int bilinear(const unsigned char* plane, int x, int y);     // 16.16 value
void voxelguardrows();   // fills colourplanes (and the slices' interleaved copies) from cmap
void dotexture(int i1, int j1);
void dovoxel(int x0, int y0, double angle);   // draws the landscape, then blitnoblur
void dovoxel1(int x0, int y0, int x1, int y1, int hy, int s);

// The instruction-set paths of dovoxel1, baseline ("plain") first; the best one this
// CPU runs is the default. Chosen by name so that tests run every path this machine
// has; select is false (and changes nothing) for a path it cannot run.
std::vector<const char*> dovoxel1_paths();
bool dovoxel1_path_select(const char* name);
const char* dovoxel1_path_current();

namespace fx {
void _tables();   // refills stab1 and stab2 for the height plasma
}
