// Metaballs over a plasma: a field of ball maps pierces a tiled texture, and the
// plasma with the logo shows through the merged cores.
#pragma once
#include <vector>

// The show's second effect; returns when the music has passed its cue.
void blobsfx();

struct metaball {
    int x, y;             // centre, kept in 0..319, 0..199
    int dx, dy;           // velocity in pixels per frame
    unsigned char* map;   // 192x192 field map, owned by the record
};

constexpr int max_blobs = 100;
extern metaball blobs[max_blobs];
extern int nblobs;        // live records: blobs[0 .. nblobs-1]

void mballadd(int diam);               // adds a ball at a random place; none once the table is full
void updmballs();                      // moves every ball, bouncing at the frame edges
void domballs(unsigned char* field);   // adds every ball's map into the 320x200 field, saturating
// The baseline loop of domballs; the instruction-set paths of domballs, baseline
// ("plain") first, the best one this CPU runs the default. Chosen by name so that tests
// run every path this machine has; select is false (and changes nothing) for a path it
// cannot run.
void domballs_plain(unsigned char* field);
std::vector<const char*> domballs_paths();
bool domballs_path_select(const char* name);
const char* domballs_path_current();
void clearballs();                     // frees every ball
void togliball(int quale);             // removes ball number quale (from 1, at most 20)

namespace fx {
// The plasma with the logo over it into vesabuffer, phases i1, j1, k1.
void plasmalogo(int i1, int j1, int k1);
// The baseline loop of plasmalogo and the paths of plasmalogo, as domballs' are.
void plasmalogo_plain(int i1, int j1, int k1);
std::vector<const char*> plasmalogo_paths();
bool plasmalogo_path_select(const char* name);
const char* plasmalogo_path_current();
// The texture pass over rows 0..198: texture bent by the field's slope, background
// kept where the field one row below is 255.
void _env(const unsigned char* emap, const unsigned char* field);
// The baseline loop of _env and the paths of _env, as domballs' are.
void _env_plain(const unsigned char* emap, const unsigned char* field);
std::vector<const char*> env_paths();
bool env_path_select(const char* name);
const char* env_path_current();
}  // namespace fx
