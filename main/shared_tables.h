// The tables, pictures and work buffers that the preload builds once and the effects
// share. Storage only; the preload fills them, the effects read them, and the last user
// of a buffer releases it.
#pragma once
#include <cstdint>

struct sprdata {
    int dim_x;                 // width in pixels
    int dim_y;                 // never set: every sprite is 48 rows
    int pos_x, pos_y;          // screen position of the top-left corner
    unsigned char* data[30];   // blur levels 0..29, 29 = as loaded; data[0] is the block to release
};

extern double sint[2048];          // sin(i * 3.141592 / 1024)
extern double cost[2048];          // cos(i * 3.141592 / 1024)
extern unsigned int mul320[200];   // 320 * y (the engine stores the same values again)
extern int morphs[8];              // morph step counts, all 40
extern int stab1[512], stab2[512], stab3[512];
extern unsigned char lmap[65536];  // light spot, 256x256
extern int* map;                   // 64000: screen tunnel map, low byte angle, above it depth
extern int* map1;                  // 65536: 256x256 tunnel map
extern sprdata sprites[9];

extern unsigned char* buffer1;     // 192000, planar
extern int* water[2];              // two 64000-int height fields in one 512000-byte block
extern unsigned char* hmap;        // 65793, voxel height map
extern unsigned char* textmap;     // 131072, ray-cast tunnel texture
extern unsigned char* foglie;      // 192000, planar: leaves
extern unsigned char* buffer;      // 192000, planar: pond bed; first plane reused as a work plane
extern unsigned char* emap;        // 49152: three 128x128 planes
extern unsigned char* emap1;       // 16384: 128x128
extern unsigned char* tex;         // 131072: tunnel texture then grid
extern unsigned char* textorg;     // 65536: copy of the unpacked tunnel texture
extern unsigned char* zoccola;     // 192000, planar: still title picture
extern unsigned char* font;        // 32768: 128 glyphs of 16x16
extern unsigned char* lens;        // 256: light spot, first 64 bytes the particle
extern unsigned char* cmap;        // 197379: colour map 256x768 plus guard bytes
extern unsigned char* envlogo;     // 64000: one-plane logo
