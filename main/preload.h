// Loads every picture and scene and builds the shared tables, behind the loader banner.
#pragma once
#include <string>

void preload(const std::string& data_dir);   // every file is read from data_dir
// One scene as the preload loads it: archive, script, the check of the object the
// scene draws, the per-object set-up.
struct TUNIVERSE;
void loaduniverse(TUNIVERSE* univ, const char* dat, const char* os);
void tables();                 // stab1, stab2, stab3
int initsprites();             // the nine portraits and their 30 blur levels
void calcmap(int* m);          // the screen tunnel map (64000 entries)
void calcmap1(int* m);         // the 256x256 tunnel map

void calcsincos();             // sint, cost, mul320, morphs
void calclmap();               // the 256x256 light spot
// One blur level of a dim_x x 48 planar sprite: rows 1..46 of each plane of out become
// the five-point average of in; rows 0 and 47 of out are left as they are.
void blurlevel(const unsigned char* in, unsigned char* out, int w);
