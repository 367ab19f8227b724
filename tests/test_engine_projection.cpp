// Projection, shading inputs, key frames and the visibility test.
#include <gtest/gtest.h>

#include "engine3d/draw.h"
#include "engine3d/engine_setup.h"
#include "engine3d/projection.h"

namespace {

// Builds tiny objects in memory, runs the engine's projection, key-frame and visibility routines
// on them, and compares the results with exact integers. one_vertex fills the sine and cosine
// tables first, then points its object at its own arrays, so results come back in v2 (screen) and
// v3 (environment coordinates). Because of those pointers, a copied one_vertex would still refer
// to the arrays of the first.
struct one_vertex {
    TVERTEX3D v3[1] = {};
    TVERTEX2D v2[1] = {};
    TOBJECT obj{};
    one_vertex(int x, int y, int z) {
        precalc_sinn_coss();
        v3[0].x = x, v3[0].y = y, v3[0].z = z;
        v3[0].modulo_normale = 1;
        obj.vertex3d = v3;
        obj.vertex2d = v2;
        obj.num_vertex = 1;
    }
    void normal(int nx, int ny, int nz, int mod) {
        v3[0].nx = nx, v3[0].ny = ny, v3[0].nz = nz, v3[0].modulo_normale = mod;
    }
};

}  // namespace

TEST(EngineProjection, CameraAtZeroAnglesIsTurnedByOneDegree) {
    // b = M(359, 359, 359): b11 = (511*511) >> 9 = 510, b13 = -sinn[359] = 8. A point on
    // the x axis therefore lands at xt = 510 * 1000 >> 9 = 996, zt = b31 * 1000 >> 9.
    one_vertex p(1000, 0, 0);
    TCAMERA cam{};
    convert_vertex3d_to_vertex2d(&p.obj, cam);
    int s = sinn[359], c = coss[359];
    // Right shifts of negative products round down, which division would not do. With s = -8 and c
    // = 511, b21 = -8 - 1 = -9 and b31 = -8 + 0 = -8, so yt = -9000 >> 9 = -18 and zt = -8000 >> 9
    // = -16. The screen x is then 996 * 256 / -16 + 160 = -15776.
    int b11 = (c * c) >> 9;
    int b21 = ((c * s) >> 9) + ((-s * s * c) >> 18);
    int b31 = ((c * s * c) >> 18) + ((s * s) >> 9);
    EXPECT_EQ(b11, 510);
    EXPECT_EQ(-s, 8);
    int xt = (b11 * 1000) >> 9, yt = (b21 * 1000) >> 9, zt = (b31 * 1000) >> 9;
    EXPECT_EQ(p.v2[0].zdist, xt * xt + yt * yt + zt * zt);
    EXPECT_EQ(p.v2[0].x, xt * 256 / zt + 160);
    EXPECT_EQ(p.v2[0].y, yt * 256 / zt + 100);
}

// Object and camera coincide, so the depth is zero. With 1 as the divisor instead, just the screen
// centre (160, 100) remains.
TEST(EngineProjection, VertexAtTheCameraDividesByOne) {
    one_vertex p(0, 0, 0);
    p.obj.x0 = 5, p.obj.y0 = 6, p.obj.z0 = 7;
    TCAMERA cam{};
    cam.x0 = 5, cam.y0 = 6, cam.z0 = 7;
    convert_vertex3d_to_vertex2d(&p.obj, cam);
    EXPECT_EQ(p.v2[0].zdist, 0);
    EXPECT_EQ(p.v2[0].x, 160);
    EXPECT_EQ(p.v2[0].y, 100);
}

TEST(EngineProjection, DepthIsTheSquaredDistance) {
    // The one-degree camera turn moves the point slightly but keeps its distance.
    one_vertex p(0, 0, -1000);
    TCAMERA cam{};
    convert_vertex3d_to_vertex2d(&p.obj, cam);
    EXPECT_GT(p.v2[0].zdist, 990000);
    EXPECT_LT(p.v2[0].zdist, 1010000);
}

TEST(EngineProjection, GouraudBrightnessAtTheAxes) {
    // Brightness follows the size of nz against the stored length and ignores its sign: 100 of 100
    // gives 255 in both directions, 50 of 100 gives 128.
    struct { int nx, ny, nz, mod, lum; } rows[] = {
        {0, 0, 100, 100, 255}, {0, 0, -100, 100, 255}, {100, 0, 0, 100, 0}, {0, 100, 0, 100, 0},
        {0, 0, 50, 100, 128},
    };
    for (auto& r : rows) {
        one_vertex p(0, 0, -500);
        p.normal(r.nx, r.ny, r.nz, r.mod);
        p.obj.rt_gouraud = 1;
        p.obj.rt_env = 1;
        p.v3[0].envu = 77;
        convert_vertex3d_to_vertex2d(&p.obj, TCAMERA{});
        EXPECT_EQ(p.v2[0].gouraud_lum, r.lum) << r.nx << "," << r.ny << "," << r.nz;
        EXPECT_EQ(p.v3[0].envu, 77);   // Gouraud wins; env coordinates untouched
    }
}

TEST(EngineProjection, EnvironmentCoordinatesAtTheAxes) {
    // On a 128-texel map a zero component gives the middle, 64. A full positive one stops at 127,
    // since 128 would lie outside the map.
    struct { int nx, ny, nz, u, v; } rows[] = {
        {100, 0, 0, 127, 64}, {-100, 0, 0, 0, 64}, {0, 100, 0, 64, 127}, {0, -100, 0, 64, 0}, {0, 0, 100, 64, 64},
    };
    for (auto& r : rows) {
        one_vertex p(0, 0, -500);
        p.normal(r.nx, r.ny, r.nz, 100);
        p.obj.rt_env = 1;
        p.obj.envwidth = 128, p.obj.envheight = 128, p.obj.envwidthbits = 7, p.obj.envheightbits = 7;
        convert_vertex3d_to_vertex2d(&p.obj, TCAMERA{});
        EXPECT_EQ(p.v3[0].envu, r.u) << r.nx << "," << r.ny << "," << r.nz;
        EXPECT_EQ(p.v3[0].envv, r.v) << r.nx << "," << r.ny << "," << r.nz;
    }
}

TEST(EngineProjection, DepthKeysOnlyWhileSorting) {
    TVERTEX3D v3[3] = {};
    TVERTEX2D v2[3] = {};
    v3[0].z = -100, v3[1].z = -200, v3[2].z = -300;
    // The key starts at -5, which a sum of these small squared distances cannot produce, so it
    // shows whether the key was written.
    TTRIA t[1] = {{0, 1, 2, 0, 0, 0, -5}};
    TOBJECT obj{};
    obj.vertex3d = v3, obj.vertex2d = v2, obj.tria = t, obj.num_vertex = 3, obj.num_tria = 1;
    precalc_sinn_coss();
    const int saved = rt_sort_type;
    rt_sort_type = 0;
    convert_vertex3d_to_vertex2d(&obj, TCAMERA{});
    EXPECT_EQ(t[0].zmedio, -5);
    rt_sort_type = 1;
    convert_vertex3d_to_vertex2d(&obj, TCAMERA{});
    EXPECT_EQ(t[0].zmedio, v2[0].zdist + v2[1].zdist + v2[2].zdist);
    rt_sort_type = saved;
}

TEST(EngineProjection, KeyFramesHoldUntilTheNextKeyAndStopAtTheEnd) {
    // A first field of -1 marks an index without a key. The position set at index 0 therefore
    // holds through index 1 and becomes (7, 8, 9) at index 2, while the rotation keeps its old
    // value until index 1.
    TKEYPOS kp[3] = {{0, 1, 2, 3}, {-1, 9, 9, 9}, {2, 7, 8, 9}};
    TKEYROT kr[3] = {{-1, 0, 0, 0}, {1, 10, 20, 30}, {-1, 0, 0, 0}};
    TOBJECT obj{};
    obj.keypos = kp, obj.keyrot = kr, obj.total_key = 3;
    obj.x0 = 100, obj.rx0 = 5;
    set_obj_current_key(&obj);
    EXPECT_EQ(obj.x0, 1);
    EXPECT_EQ(obj.rx0, 5);
    obj.cur_key = 1;
    set_obj_current_key(&obj);
    EXPECT_EQ(obj.x0, 1);
    EXPECT_EQ(obj.rz0, 30);
    obj.cur_key = 2;
    set_obj_current_key(&obj);
    EXPECT_EQ(obj.z0, 9);
    obj.x0 = 55;
    obj.cur_key = 3;   // == total_key: nothing happens
    set_obj_current_key(&obj);
    EXPECT_EQ(obj.x0, 55);
    TCAMERA cam{};
    cam.keypos = kp, cam.total_key = 3, cam.cur_key = 2;
    set_camera_current_key(&cam);
    EXPECT_EQ(cam.y0, 8);
}

TEST(EngineProjection, VisibilityIsABoundingSphereDepthTest) {
    precalc_sinn_coss();
    TCAMERA cam{};
    cam.z_near = -500, cam.z_far = -10000;
    TOBJECT obj{};
    obj.radius = 100;
    // The radius widens both limits, inclusively: visible depths run from -10000 - 100 = -10100 to
    // -500 + 100 = -400.
    struct { int z, vis; } rows[] = {{-1000, 1}, {-400, 1}, {-399, 0}, {-10100, 1}, {-10101, 0}, {100, 0}};
    for (auto& r : rows) {
        obj.z0 = r.z;
        // zc = (dz * coss[0]) >> 9 >> ... with all angles 0: zc = dz.
        EXPECT_EQ(oggetto_visibile(&obj, cam), r.vis) << r.z;
    }
}
