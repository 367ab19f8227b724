// Engine start and shut-down, the engine-wide globals and tables, and the per-object
// precomputation done once after a universe is loaded.
#pragma once
#include "engine3d/records.h"

extern unsigned char* dest_3d;        // planar frame the rasteriser writes into
extern int* zbuffer;                  // 64000 depths, index mul320[y] + x
extern int sinn[360], coss[360];      // per whole degree, 9 fractional bits
extern unsigned char lightmap[512];   // entry j = clamp(j - 128, 0, 255)
extern int rt_sort_type;              // 0 none, 1 quicksort, 2 radix sort
extern int rt_zbuf;                   // depth-buffered plain texture when set
extern int FORCE2SIDED;               // 1 draws back faces too

void init_3qbx_engine();
void close_3qbx_engine();

void azzera_universo(TUNIVERSE* univ);
void azzera_oggetto(TOBJECT* obj);
void init_universe(TUNIVERSE* univ);
void precalc_vertex_normal(TOBJECT* obj);
void precalc_objradius(TOBJECT* obj);
void scale_vertex3d(double moltx, double molty, double moltz, TOBJECT* obj);
int calcola_bit(int valore);
void precalc_sinn_coss();
void calc_lightmap();
