// The boat scene, an interlude of the water effect: a 3D boat sails a widening spiral
// over the ripples, rocking, and one of its vertices drops a ripple every frame.
#pragma once
#include "engine3d/records.h"

// The whole scene, barca_frames frames; the water effect runs it between its rains.
void barca();

constexpr int barca_frames = 640;

struct barcastate {
    TOBJECT alias;   // the boat: shares object 0's arrays (vertex2d too), own pose
    int numvx;       // the wake vertex, 80 per cent through the vertex list
    double bang;     // heading on the circle, radians
    int bcx;         // x of the circle's centre
    int br;          // radius of the circle
    int cont;        // frame number, 1..640
};

// Builds alias from object 0 of scenabarca, points the scene camera and chooses the
// render type; the course starts at bang 1.74, bcx -10400.
void barca_setup(barcastate* s);

// Frame s->cont of the course: heading, centre and radius, then the boat's position
// and rocking.
void barca_course(barcastate* s);

// Stamps the wake drop into field where the wake vertex was projected last frame, if
// that lies on the screen. Returns whether a drop was made.
bool barca_wake(const barcastate* s, int* field);
// The frame's rain drop into field: the first rand gives its row, the second its column.
void barca_rain(int* field);
