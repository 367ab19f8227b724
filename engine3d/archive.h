// Resource archive (.DAT) reader: a headerless sequence of named records whose name
// extension says what each holds.
#pragma once
#include <cstdio>

#include "engine3d/records.h"

void carica_risorse(TUNIVERSE* univ);

void carica_vertex3d(TRISVERTEX3D* ris, std::FILE* bfile);
void carica_tria(TRISTRIA* ris, std::FILE* bfile);
void carica_vxvertex(TRISVXVERTEX* ris, std::FILE* bfile);
void carica_txvertex(TRISTXVERTEX* ris, std::FILE* bfile);
void carica_key_position(TRISKEYPOS* ris, std::FILE* bfile);
void carica_key_rotation(TRISKEYROT* ris, std::FILE* bfile);
void carica_texture(TRISTEXTURE* ris, std::FILE* bfile);
void carica_envmap(TRISENVMAP* ris, std::FILE* bfile);
void load_rgbinterl_to_rgbainterl(int dx, int dy, unsigned char* dove, std::FILE* bfile);

// Record tag of a name: up to three characters after the last dot among positions
// 0..7, upper-cased; empty when there is no such dot. ext holds at least 4 chars.
void get_file_ext(const char* nomefile, char* ext);
