/*
 * Gives the shared tables their storage: the arrays start zeroed and the pointers null until the
 * preload fills them.
 */
#include "main/shared_tables.h"

double sint[2048];
double cost[2048];
unsigned int mul320[200];
int morphs[8];
int stab1[512], stab2[512], stab3[512];
unsigned char lmap[65536];
int* map;
int* map1;
sprdata sprites[9];

unsigned char* buffer1;
// water[1] points into water[0]'s block, so only water[0] may be freed.
int* water[2];
unsigned char* hmap;
unsigned char* textmap;
unsigned char* foglie;
unsigned char* buffer;
unsigned char* emap;
unsigned char* emap1;
unsigned char* tex;
unsigned char* textorg;
unsigned char* zoccola;
unsigned char* font;
unsigned char* lens;
unsigned char* cmap;
unsigned char* envlogo;
