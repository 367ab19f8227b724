// Triangle ordering, back-face culling and rasterisation through the current pair of
// routines: an edge interpolator that walks edges into scan, a span filler per row.
#pragma once
#include <vector>

#include "engine3d/records.h"

using interpola_lato_fn = void (*)(int v1, int v2, int vtx1, int vtx2, TOBJECT* obj);
using dis_linea_fn = void (*)(int y, TOBJECT* obj);

extern interpola_lato_fn interpola_lato;   // null until a render type is selected
extern dis_linea_fn dis_linea;
extern TSCAN scan[200];

// Sort storage.
extern int rx_count[256], rx_index[256];
extern TTRIA radix_temp_tria[max_radix_triangles];
extern TTRIA swap_tria;

// The routine pairs new_render_type chooses from; none when the flags (and rt_zbuf)
// match no row, and new_render_type then leaves the pointers as they were.
enum class render_pair { none, texture_zbuf, texture_gouraud, texture_env, env, texture };
render_pair render_pair_of(const TOBJECT* obj);

void new_render_type(TOBJECT* obj);
void qsort_triangoli(int lo, int hi, TOBJECT* obj);
// Its two forms, the plain quicksort first and the one that gives the same order
// faster the default; tests choose by name.
std::vector<const char*> qsort_triangoli_paths();
bool qsort_triangoli_path_select(const char* name);
const char* qsort_triangoli_path_current();
void radixsort_triangoli(TOBJECT* obj);
void dis_all_tria(TOBJECT* obj);
int da_disegnare(int trianum, TOBJECT* obj);
void dis_tria(int trianum, TOBJECT* obj);

// Edge interpolators.
void interpola_lato_texture(int v1, int v2, int vtx1, int vtx2, TOBJECT* obj);
void interpola_lato_texture_gouraud(int v1, int v2, int vtx1, int vtx2, TOBJECT* obj);
void interpola_lato_env(int v1, int v2, int vtx1, int vtx2, TOBJECT* obj);
void interpola_lato_texture_env(int v1, int v2, int vtx1, int vtx2, TOBJECT* obj);
void interpola_lato_texture_zbuf(int v1, int v2, int vtx1, int vtx2, TOBJECT* obj);

// Span fillers.
void dis_linea_texture(int y, TOBJECT* obj);
void dis_linea_texture_gouraud(int y, TOBJECT* obj);
void dis_linea_env(int y, TOBJECT* obj);
void dis_linea_texture_env(int y, TOBJECT* obj);
void dis_linea_texture_zbuf(int y, TOBJECT* obj);

// dis_linea_texture_gouraud over the rows miny..maxy of the current triangle that the
// drawer would hand it, in one call.
void dis_linee_texture_gouraud(int miny, int maxy, TOBJECT* obj);
// Its instruction-set paths, baseline ("plain") first, the best one this CPU runs the
// default; select is false (and changes nothing) for a path this CPU cannot run.
std::vector<const char*> dis_linea_texture_gouraud_paths();
bool dis_linea_texture_gouraud_path_select(const char* name);
const char* dis_linea_texture_gouraud_path_current();
// The same for dis_linea_env, the logo's filler.
void dis_linee_env(int miny, int maxy, TOBJECT* obj);
std::vector<const char*> dis_linea_env_paths();
bool dis_linea_env_path_select(const char* name);
const char* dis_linea_env_path_current();
