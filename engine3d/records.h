// The 3D engine's records: model and projected vertices, triangles, key tracks, the
// named resource entries read from an archive, objects, the camera, a whole universe,
// and the rasteriser's per-row edge record. Every numeric field is a signed 32-bit int;
// arithmetic on them wraps (see engine3d/wrap.h).
#pragma once

constexpr int max_resources = 300;     // entries per resource table
constexpr int max_objects = 300;       // objects per universe
constexpr int max_object_vertices = 1900;
constexpr int max_radix_triangles = 2600;
constexpr int resource_name_size = 12;  // 11 characters and the NUL
constexpr int object_name_size = 16;    // 15 characters and the NUL

struct TVERTEX3D {
    int x, y, z;          // model units
    int nx, ny, nz;       // averaged vertex normal, scaled down by 20 (not unit length)
    int modulo_normale;   // length of (nx, ny, nz), at least 1
    int envu, envv;       // environment-map texel, written per frame
};

struct TVERTEX2D {
    int x, y;             // screen pixels, centre (160, 100)
    int zdist;            // squared distance from the camera
    int gouraud_lum;      // 0..255
};

struct TVXVERTEX {
    int u, v;             // fractions of the texture, 16 fractional bits (65536 = whole)
};

struct TTRIA {
    int v1, v2, v3;       // corners in the vertex arrays
    int txv1, txv2, txv3; // corners in the texture-vertex array
    int zmedio;           // depth key: sum of the corners' zdist
};

struct TTXVERTEX {
    int txv1, txv2, txv3;
};

struct TKEYPOS {
    int num_key;          // the slot's own index, or -1 when the slot holds no key
    int x0, y0, z0;
};

struct TKEYROT {
    int num_key;
    int rx0, ry0, rz0;    // degrees
};

struct TRISVERTEX3D {
    char nomefile[resource_name_size];
    int num_vertex;
    TVERTEX3D* vertex3d;
};

struct TRISVXVERTEX {
    char nomefile[resource_name_size];
    int num_vxvertex;
    TVXVERTEX* vxvertex;
};

struct TRISTRIA {
    char nomefile[resource_name_size];
    int num_tria;
    TTRIA* tria;
};

struct TRISTXVERTEX {
    char nomefile[resource_name_size];
    int num_tria;
    TTXVERTEX* txvertex;
};

struct TRISKEYPOS {
    char nomefile[resource_name_size];
    int total_key;        // slots (frames) of the track
    int def_key;          // slots that hold a key
    TKEYPOS* keypos;
};

struct TRISKEYROT {
    char nomefile[resource_name_size];
    int total_key;
    int def_key;
    TKEYROT* keyrot;
};

// Images are rows of 4-byte texels: red, green, blue, then an unused byte.
struct TRISTEXTURE {
    char nomefile[resource_name_size];
    int texwidth, texheight;
    int texwidthbits, texheightbits;   // log2 of the sizes
    unsigned char* texture;
};

struct TRISENVMAP {
    char nomefile[resource_name_size];
    int envwidth, envheight;
    int envwidthbits, envheightbits;
    unsigned char* envmap;
};

struct TOBJECT {
    TVERTEX3D* vertex3d;      // borrowed from a vertex resource
    TVERTEX3D* rotvertex3d;   // never allocated nor read by the engine
    TVERTEX2D* vertex2d;      // owned: num_vertex entries
    TVXVERTEX* vxvertex;      // borrowed
    TTRIA* tria;              // borrowed
    TKEYPOS* keypos;          // borrowed
    TKEYROT* keyrot;          // borrowed
    int total_key;
    int cur_key;
    int num_tria, num_vertex, num_vxvertex;
    unsigned char* texture;   // borrowed
    unsigned char* envmap;    // borrowed
    int x0, y0, z0;
    int rx0, ry0, rz0;        // degrees 0..359
    int radius;
    char nome[object_name_size];
    int rt_texture, rt_env, rt_gouraud, rt_depth, rt_flat, rt_wire;
    int visibile;
    int texwidth, texheight, texwidthbits, texheightbits;
    int envwidth, envheight, envwidthbits, envheightbits;
};

struct TCAMERA {
    int x0, y0, z0;
    int rx0, ry0, rz0;
    int z_near, z_far;        // negative in front of the camera; z_near is the larger
    int total_key;
    int cur_key;
    TKEYPOS* keypos;
    TKEYROT* keyrot;
};

struct TUNIVERSE {
    TRISVERTEX3D risvertex3d[max_resources];
    TRISVXVERTEX risvxvertex[max_resources];
    TRISTRIA ristria[max_resources];
    TRISTXVERTEX ristxvertex[max_resources];
    TRISKEYPOS riskeypos[max_resources];
    TRISKEYROT riskeyrot[max_resources];
    TRISTEXTURE ristexture[max_resources];
    TRISENVMAP risenvmap[max_resources];
    int num_risvertex3d, num_risvxvertex, num_ristria, num_ristxvertex;
    int num_riskeypos, num_riskeyrot, num_ristexture, num_risenvmap;
    char nomefiledat[resource_name_size];
    char nomefileos[resource_name_size];
    int num_object;
    TOBJECT oggetti[max_objects];
    TCAMERA camera;
    int rt_zbuf, rt_sort_type;   // not consulted: the engine-wide globals decide
};

// One screen row of the triangle being rasterised: its two ends and their attributes.
struct TSCAN {
    int lx, rx;                   // 16.16 pixels
    int lu, lv;                   // 16.16 texels
    int ru, rv;
    int lenvu, lenvv;             // 16.16 env texels
    int renvu, renvv;
    int lzdist, rzdist;           // whole zdist units
    int lgouraud_lum, rgouraud_lum;   // 0..255 in 16.16
};
