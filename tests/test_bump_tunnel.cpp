// Bump tunnel: texture scaling, layers, smoothing, light path and shading.
#include <gtest/gtest.h>

#include <vector>

#include "fx/bump_tunnel.h"
#include "main/preload.h"
#include "main/shared_tables.h"
#include "video/frames.h"

TEST(BumpTunnel, TextureScaledToAThird) {
    std::vector<unsigned char> t(131072, 7), org(65536);
    for (int i = 0; i < 65536; ++i) org[i] = static_cast<unsigned char>(i);
    org[0] = 255;
    org[1] = 3;
    tex = t.data();
    textorg = org.data();
    scaletunneltex();
    EXPECT_EQ(t[0], 85);
    EXPECT_EQ(t[1], 1);
    EXPECT_EQ(t[65536], 7);   // the grid half is left alone
    for (int i = 0; i < 65536; ++i) EXPECT_LE(3 * t[i], 255);
    tex = textorg = nullptr;
}

TEST(BumpTunnel, LayerOffsetsWrapAtSixteenBits) {
    std::vector<unsigned char> t(65536, 0), plane(64000, 0);
    std::vector<int> m(64000, 0);
    t[256] = 10;    // angle 255 + 1 carries into the next depth step
    t[511] = 20;    // 255 + 256
    t[0] = 1;
    m[0] = 255;
    m[1] = -1;      // negative map values wrap too: -1 + 257 = 256
    dotunn(m.data(), t.data(), 1, plane.data());
    EXPECT_EQ(plane[0], 10 + 0 + 20);
    EXPECT_EQ(plane[1], 1 + 10 + 0);
    dotunn(m.data(), t.data(), 131072, plane.data());   // every layer back where it started
    EXPECT_EQ(plane[2], 3);
}

TEST(BumpTunnel, SmoothingKeepsTheBorders) {
    std::vector<unsigned char> bf(64000);
    for (int i = 0; i < 64000; ++i) bf[i] = static_cast<unsigned char>(255 - i % 3 * 100);
    const std::vector<unsigned char> before = bf;
    smooth8(bf.data());
    for (int i = 0; i < 322; ++i) EXPECT_EQ(bf[i], before[i]);
    for (int i = 63680; i < 64000; ++i) EXPECT_EQ(bf[i], before[i]);
    EXPECT_NE(bf[30000], before[30000]);
}

TEST(BumpTunnel, LightPathRestartsAfter210Frames) {
    double rad = 0.0;
    for (int f = 0; f < 209; ++f) rad = nextrad(rad);
    EXPECT_GT(rad, 6.2);
    rad = nextrad(rad);
    EXPECT_EQ(rad, 0.0);
    int lx, ly;
    lightpath(0.0, &lx, &ly);
    EXPECT_EQ(lx, 160);
    EXPECT_EQ(ly, 160);
}

class BumpShading : public ::testing::Test {
protected:
    std::vector<unsigned char> frame = std::vector<unsigned char>(192000, 0);
    std::vector<unsigned char> plane = std::vector<unsigned char>(64000, 0);
    void SetUp() override { vesabuffer = frame.data(); }
};

TEST_F(BumpShading, FlatPlaneShowsTwoMirroredSpots) {
    calclmap();
    std::vector<unsigned char> e(16384, 0);
    const int lx = 260, ly = 40;
    fx::_bump(lmap, e.data(), lx, ly, plane.data());
    EXPECT_EQ(frame[320 * (ly - 1) + lx - 1], 128);
    EXPECT_EQ(frame[64000 + 320 * (199 - ly) + 319 - lx], 128);
    EXPECT_EQ(frame[64000 + 320 * (ly - 1) + lx - 1], 0);   // the spots are far apart
    for (int i = 128000; i < 192000; ++i) ASSERT_EQ(frame[i], 0);
    for (int col = 0; col < 320; ++col) EXPECT_EQ(frame[320 * 199 + col], 0);
}

TEST_F(BumpShading, SumsWrapInsteadOfSaturating) {
    std::vector<unsigned char> e(16384, 200), l(65536, 100);
    for (unsigned char& b : plane) b = 77;   // any relief: every texel and light is the same
    fx::_bump(l.data(), e.data(), 160, 100, plane.data());
    EXPECT_EQ(frame[320 * 50 + 50], 44);
    EXPECT_EQ(frame[64000 + 320 * 50 + 50], 44);
    EXPECT_EQ(frame[0], 44);
}
