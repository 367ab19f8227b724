// The face morph: one head rocking on black while its vertices and normals glide
// through a cycle of eight key faces, interpolated in 16.16 fixed point.
#pragma once
#include "engine3d/records.h"

// The show's seventh effect; returns when the music has passed its cue.
void facemorph();

// Only the first six fields (x, y, z, nx, ny, nz) are used, as signed 16.16 numbers:
// cormorph the current values, aummorph the per-frame increments.
extern TVERTEX3D* cormorph;
extern TVERTEX3D* aummorph;
extern int numvertexmorph;   // vertices of every face (object 0's count)
extern int morphsteps;       // frames of the morph under way

// Prepares a morph from object obj1index to obj2index of scenamorph over morphsteps.
void calc_aummorph(int obj1index, int obj2index);
// One morph step, written into the vertices of object objindex.
void do_aummorph(int objindex);

struct morphstate {
    TOBJECT alias;    // object 8, the face shown: shares its morphed vertices
    int numfaccia;    // face being morphed to
    int oldfaccia;    // face being morphed from
    int cont2;        // frames done in the current morph
    int cont;         // frame number driving the rocking
};

// The faces the morph reads, as the preload has them: fatal in the script's format
// when there are too few or one has fewer vertices than the first.
void facemorph_check();
// Checks the faces, allocates the morph arrays, points the camera and dest_3d, builds
// alias and starts the morph from face 0 to face 1.
void facemorph_setup(morphstate* s);
// One frame's morph (starting the next one when due) and rocking of alias.
void facemorph_step(morphstate* s);
