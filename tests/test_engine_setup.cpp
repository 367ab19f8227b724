// Engine set-up: tables, depth buffer, resets and the load-time normals and radius.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine3d/engine_setup.h"
#include "engine_fixtures.h"
#include "main/shared_tables.h"
#include "video/frames.h"

TEST(EngineSetup, SineAndCosineTablesKeepTheShortPiTruncation) {
    precalc_sinn_coss();
    struct { const int* table; int i, value; } rows[] = {
        {coss, 0, 512},  {sinn, 90, 511},  {coss, 180, -511}, {sinn, 270, -511}, {sinn, 30, 255},
        {sinn, 45, 362}, {coss, 45, 362},  {coss, 60, 256},   {coss, 90, 0},     {sinn, 359, -8},
        {coss, 359, 511}, {sinn, 0, 0},
    };
    for (auto& r : rows) EXPECT_EQ(r.table[r.i], r.value) << (r.table == sinn ? "sinn " : "coss ") << r.i;
    for (int i = 0; i < 360; i++) {
        EXPECT_NE(sinn[i], -512) << i;
        EXPECT_NE(coss[i], -512) << i;
        EXPECT_LE(sinn[i], 512);
    }
}

TEST(EngineSetup, LightmapSaturates) {
    calc_lightmap();
    EXPECT_EQ(lightmap[0], 0);
    EXPECT_EQ(lightmap[128], 0);
    EXPECT_EQ(lightmap[129], 1);
    EXPECT_EQ(lightmap[256], 128);
    EXPECT_EQ(lightmap[382], 254);
    EXPECT_EQ(lightmap[383], 255);
    EXPECT_EQ(lightmap[511], 255);
}

TEST(EngineSetup, InitPointsAtTheFirstFrameAndFillsTheDepthBuffer) {
    unsigned char* block = static_cast<unsigned char*>(std::calloc(frame_block_bytes, 1));
    for (int k = 0; k < 4; k++) vesabuf[k] = block + k * frame_bytes;
    vesabuffer = vesabuf[0];
    std::memset(mul320, 0, sizeof mul320);
    init_3qbx_engine();
    EXPECT_EQ(dest_3d, block);
    ASSERT_NE(zbuffer, nullptr);
    for (int i = 0; i < 64000; i++) ASSERT_EQ(zbuffer[i], -1) << i;
    EXPECT_EQ(mul320[199], 320u * 199);
    EXPECT_EQ(sinn[90], 511);
    EXPECT_EQ(lightmap[383], 255);
    EXPECT_EQ(rt_sort_type, 1);
    EXPECT_EQ(rt_zbuf, 0);
    EXPECT_EQ(FORCE2SIDED, 0);
    // Shut-down releases the frame block, whichever frame is current by then.
    vesabuffer = vesabuf[2];
    close_3qbx_engine();
    EXPECT_EQ(zbuffer, nullptr);
}

TEST(EngineSetup, CalcolaBitIsLog2OfPowersOfTwo) {
    for (int b = 1; b < 31; b++) EXPECT_EQ(calcola_bit(1 << b), b);
    EXPECT_EQ(calcola_bit(256), 8);
    EXPECT_EQ(calcola_bit(128), 7);
}

TEST(EngineSetup, ResetKeepsTheScriptNameAndTheResourceArrays) {
    auto u = new_universe("A.DAT", "A.OS");
    TVERTEX3D verts[2] = {};
    u->risvertex3d[0].vertex3d = verts;
    u->num_risvertex3d = 1;
    u->num_object = 3;
    u->oggetti[1].rt_texture = 1;
    u->oggetti[1].x0 = 7;
    u->oggetti[1].vertex3d = verts;
    std::strcpy(u->oggetti[1].nome, "BOAT");
    u->camera.z_near = -500;
    u->camera.keypos = reinterpret_cast<TKEYPOS*>(verts);
    azzera_universo(u.get());
    EXPECT_STREQ(u->nomefileos, "A.OS");
    EXPECT_STREQ(u->nomefiledat, "");
    EXPECT_EQ(u->num_risvertex3d, 0);
    EXPECT_EQ(u->risvertex3d[0].vertex3d, verts);
    EXPECT_EQ(u->num_object, 0);
    EXPECT_EQ(u->oggetti[1].rt_texture, 0);
    EXPECT_EQ(u->oggetti[1].x0, 0);
    EXPECT_STREQ(u->oggetti[1].nome, "");
    EXPECT_EQ(u->oggetti[1].vertex3d, verts);   // pointers are left alone
    EXPECT_EQ(u->camera.z_near, 0);
    EXPECT_EQ(u->camera.keypos, nullptr);
}

TEST(EngineSetup, NormalsOfASharedAndOfAnUnusedVertex) {
    // Vertex 0 is shared by three triangles of a fan, vertex 4 by none.
    TVERTEX3D v[5] = {};
    int pos[5][3] = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {-100, 0, 0}, {5, 5, 5}};
    for (int i = 0; i < 5; i++) v[i].x = pos[i][0], v[i].y = pos[i][1], v[i].z = pos[i][2];
    v[4].nx = 99;   // stale values are cleared
    TTRIA t[3] = {};
    t[0].v1 = 1, t[0].v2 = 0, t[0].v3 = 2;
    t[1].v1 = 2, t[1].v2 = 0, t[1].v3 = 3;
    t[2].v1 = 0, t[2].v2 = 1, t[2].v3 = 2;
    TOBJECT obj{};
    obj.vertex3d = v;
    obj.tria = t;
    obj.num_vertex = 5;
    obj.num_tria = 3;
    precalc_vertex_normal(&obj);
    // Face normals, p = P1 - P2, q = P3 - P2, f = p x q:
    //   t0: p = (100,0,0), q = (0,100,0) -> (0,0,10000)
    //   t1: p = (0,100,0), q = (-100,0,0) -> (0,0,10000)
    //   t2: P2 = (100,0,0): p = (-100,0,0), q = (-100,100,0) -> (0,0,-10000)
    // Vertex 0 shares all three: 10000 / 60 = 166.
    EXPECT_EQ(v[0].nx, 0);
    EXPECT_EQ(v[0].ny, 0);
    EXPECT_EQ(v[0].nz, 10000 / 60);
    EXPECT_EQ(v[0].modulo_normale, 166);
    // Vertex 1 (t0, t2): 0 / 40; vertex 2 (all three): 166; vertex 3 (t1): 10000 / 20.
    EXPECT_EQ(v[1].nz, 0);
    EXPECT_EQ(v[1].modulo_normale, 1);
    EXPECT_EQ(v[3].nz, 500);
    EXPECT_EQ(v[3].modulo_normale, 500);
    EXPECT_EQ(v[4].nx, 0);
    EXPECT_EQ(v[4].ny, 0);
    EXPECT_EQ(v[4].nz, 0);
    EXPECT_EQ(v[4].modulo_normale, 1);
}

TEST(EngineSetup, RadiusIsMeasuredFromTheModelOrigin) {
    TVERTEX3D v[2] = {};
    v[0].x = 3, v[0].y = 4;            // 5
    v[1].x = 100, v[1].y = 100, v[1].z = 100;   // 173.2 -> 173
    TOBJECT obj{};
    obj.vertex3d = v;
    obj.num_vertex = 2;
    precalc_objradius(&obj);
    EXPECT_EQ(obj.radius, 173);
    TOBJECT empty{};
    empty.radius = 9;
    precalc_objradius(&empty);
    EXPECT_EQ(empty.radius, 0);
}

// A vertex far enough out measures more than an int holds: the length stops at
// INT_MAX instead of being converted out of range (undefined, and in practice a
// negative radius that culls the object). The same holds for a vertex normal.
TEST(EngineSetup, LengthsBeyondAnIntSaturate) {
    TVERTEX3D v[3] = {};
    v[0].x = v[0].y = v[0].z = -2147483647 - 1;
    v[1].x = 2147483647;
    v[2].y = 5;
    TOBJECT obj{};
    obj.vertex3d = v;
    obj.num_vertex = 3;
    precalc_objradius(&obj);
    EXPECT_EQ(obj.radius, 2147483647);

    TVERTEX3D far[3] = {};
    far[1].x = 2147483647;
    far[2].y = 2147483647;
    TTRIA t{};
    t.v1 = 0, t.v2 = 1, t.v3 = 2;
    TOBJECT tri{};
    tri.vertex3d = far;
    tri.tria = &t;
    tri.num_vertex = 3;
    tri.num_tria = 1;
    precalc_vertex_normal(&tri);
    for (const TVERTEX3D& p : far) EXPECT_GT(p.modulo_normale, 0);
}

TEST(EngineSetup, ScaleTruncatesEachProduct) {
    TVERTEX3D v[1] = {};
    v[0].x = 3, v[0].y = -3, v[0].z = 10;
    TOBJECT obj{};
    obj.vertex3d = v;
    obj.num_vertex = 1;
    scale_vertex3d(1.5, 1.5, 0.25, &obj);
    EXPECT_EQ(v[0].x, 4);
    EXPECT_EQ(v[0].y, -4);
    EXPECT_EQ(v[0].z, 2);
    // Products beyond the int range are held at its ends, a NaN factor gives 0.
    scale_vertex3d(1e12, 1e12, std::nan(""), &obj);
    EXPECT_EQ(v[0].x, INT_MAX);
    EXPECT_EQ(v[0].y, INT_MIN);
    EXPECT_EQ(v[0].z, 0);
}
