// Bump tunnel: texture scaling, layers, smoothing, light path and shading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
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

namespace {

std::vector<unsigned char> noise(size_t n, uint32_t seed) {
    std::vector<unsigned char> v(n);
    for (auto& b : v) b = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 16);
    return v;
}

}  // namespace

// The recursive filter exactly as it walks, one pixel after another, on reliefs from
// smooth to noisy (the running value then carries the most from pixel to pixel).
TEST(BumpTunnel, SmoothingIsThePlainBackwardWalk) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        std::vector<unsigned char> bf = noise(64000, seed);
        if (seed == 2)
            for (int i = 0; i < 64000; ++i) bf[i] = static_cast<unsigned char>(i / 320 + i % 320);
        if (seed == 3) bf.assign(64000, 255);
        std::vector<unsigned char> want = bf;
        int s = 0;
        for (int P = 63679; P >= 322; --P) {
            s = (s + want[P] + want[P + 1] + want[P + 320] + want[P - 321] + want[P - 320] + want[P - 319]) >> 3;
            s = (s + want[P + 319]) >> 1;
            want[P] = static_cast<unsigned char>(s);
        }
        smooth8(bf.data());
        ASSERT_EQ(bf, want) << "relief " << seed;
    }
}

// Every smoothing path gives the plain loop's bytes: on noise, on the brightest plane
// (the running value at its highest), on flat bands of every value (some, such as 14,
// hold two running values still, so the walk from both ends never settles and whole
// runs are walked pixel by pixel), on such a band with specks in it, and on bands whose
// edges fall anywhere in a run or a block of 16.
TEST(BumpTunnel, EverySmoothingPathGivesThePlainBytes) {
    const std::vector<const char*> paths = smooth8_paths();
    ASSERT_FALSE(paths.empty());
    EXPECT_STREQ(paths.front(), "plain");
    EXPECT_STREQ(smooth8_path_current(), paths.back());   // the best path is the default
    EXPECT_FALSE(smooth8_path_select("no-such-path"));
    std::vector<std::vector<unsigned char>> reliefs = {noise(64000, 31), std::vector<unsigned char>(64000, 255),
                                                       std::vector<unsigned char>(64000, 14)};
    std::vector<unsigned char> bands(64000), specks(64000, 14), steps(64000);
    const std::vector<unsigned char> n = noise(64000, 32);
    for (int i = 0; i < 64000; ++i) {
        bands[i] = static_cast<unsigned char>(i / 247);
        if (n[i] < 4) specks[i] = n[i];
        steps[i] = static_cast<unsigned char>(i / 997 % 2 ? 14 * (i / 997 % 19) : n[i]);
    }
    reliefs.insert(reliefs.end(), {bands, specks, steps});
    for (size_t r = 0; r < reliefs.size(); ++r) {
        std::vector<unsigned char> want = reliefs[r];
        ASSERT_TRUE(smooth8_path_select("plain"));
        smooth8(want.data());
        for (const char* path : paths) {
            std::vector<unsigned char> got = reliefs[r];
            ASSERT_TRUE(smooth8_path_select(path));
            smooth8(got.data());
            ASSERT_EQ(got, want) << path << " relief " << r;
        }
    }
    smooth8_path_select(paths.back());
}

// Every layers path gives the plain loop's bytes: on map values of any size and sign
// (only their low 16 bits count), some at the ends of the texture and some that carry
// out of the angle byte, and on counts whose halves and multiples wrap, past 65535 and
// up to the largest int. The texture is exactly 65536 bytes, so a read past it shows
// under the sanitizer.
TEST(BumpTunnel, EveryLayersPathGivesThePlainBytes) {
    const std::vector<const char*> paths = dotunn_paths();
    ASSERT_FALSE(paths.empty());
    EXPECT_STREQ(paths.front(), "plain");
    EXPECT_STREQ(dotunn_path_current(), paths.back());   // the best path is the default
    EXPECT_FALSE(dotunn_path_select("no-such-path"));
    const std::vector<unsigned char> t = noise(65536, 11);
    std::vector<int> m(64000);
    uint32_t seed = 12;
    for (int i = 0; i < 64000; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int kind = i % 5;
        m[i] = kind == 0   ? static_cast<int>(seed)                               // anything at all
               : kind == 1 ? 65535 - static_cast<int>(seed >> 28)                 // the texture's last bytes
               : kind == 2 ? static_cast<int>(seed >> 28)                         // its first
               : kind == 3 ? static_cast<int>(((seed >> 16) & 0xff00) | 0xff)     // an angle byte about to carry
                           : static_cast<int>(seed >> 16);
    }
    for (const int cnt : {0, 1, 2, 77, 255, 256, 257, 65535, 65536, 65537, 123457, 131071, 2147483647}) {
        std::vector<unsigned char> want(64000, 1), got(64000, 2);
        ASSERT_TRUE(dotunn_path_select("plain"));
        dotunn(m.data(), t.data(), cnt, want.data());
        for (const char* path : paths) {
            ASSERT_TRUE(dotunn_path_select(path));
            dotunn(m.data(), t.data(), cnt, got.data());
            ASSERT_EQ(got, want) << path << " cnt " << cnt;
        }
    }
    dotunn_path_select(paths.back());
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

// Every pixel as the shading formulas read, on a noisy relief with noisy maps.
TEST_F(BumpShading, EveryPixelIsItsFormula) {
    const std::vector<unsigned char> l = noise(65536, 5), e = noise(16384, 6);
    plane = noise(64000, 7);
    for (const auto& [lx, ly] : {std::pair{60, 40}, std::pair{260, 160}, std::pair{161, 99}}) {
        fx::_bump(l.data(), e.data(), lx, ly, plane.data());
        for (int row = 0; row < 199; ++row)
            for (int col = 0; col < 320; ++col) {
                const int o = 320 * row + col;
                const int left = o > 0 ? plane[o - 1] : 0, up = row > 0 ? plane[o - 320] : 0;
                const int gx = 4 * (left - plane[o + 1]), gy = 4 * (up - plane[o + 320]);
                const int l1 = l[256 * ((gy + ly + 128 - (row + 1)) & 255) + ((gx + lx + 128 - (col + 1)) & 255)];
                const int l2 =
                    l[256 * ((gy + ly + 128 + (row + 1) - 200) & 255) + ((gx + lx + 128 + (col + 1) - 320) & 255)];
                const int t = e[128 * ((gy - (row + 1)) & 127) + ((gx - (col + 1)) & 127)];
                ASSERT_EQ(frame[o], static_cast<unsigned char>(t + l1)) << row << "," << col;
                ASSERT_EQ(frame[64000 + o], static_cast<unsigned char>(t + l2)) << row << "," << col;
            }
    }
    for (int i = 128000; i < 192000; ++i) ASSERT_EQ(frame[i], 0);
}

// Every shading path gives the plain loop's bytes over the whole frame (row 199 and
// the blue plane left as they were): on reliefs with the steepest slopes both ways
// (stripes and a checkerboard of 0 and 255), noise, flat ones and a ramp, with lights
// inside and far outside the screen so that every offset wraps in both directions.
// The tables are exactly their size, so a read past one shows under the sanitizer.
TEST_F(BumpShading, EveryPathGivesThePlainBytes) {
    const std::vector<const char*> paths = fx::bump_paths();
    ASSERT_FALSE(paths.empty());
    EXPECT_STREQ(paths.front(), "plain");
    EXPECT_STREQ(fx::bump_path_current(), paths.back());   // the best path is the default
    EXPECT_FALSE(fx::bump_path_select("no-such-path"));
    const std::vector<unsigned char> l = noise(65536, 21), e = noise(16384, 22);
    std::vector<std::vector<unsigned char>> reliefs = {noise(64000, 23), std::vector<unsigned char>(64000, 0),
                                                       std::vector<unsigned char>(64000, 255)};
    std::vector<unsigned char> checker(64000), stripes(64000), ramp(64000);
    for (int i = 0; i < 64000; ++i) {
        checker[i] = (i / 320 + i % 320) % 2 ? 255 : 0;
        stripes[i] = (i % 320) % 2 ? 0 : 255;
        ramp[i] = static_cast<unsigned char>(i / 320 + 3 * (i % 320));
    }
    reliefs.insert(reliefs.end(), {checker, stripes, ramp});
    const std::pair<int, int> lights[] = {{60, 40}, {260, 160}, {161, 99}, {0, 0}, {319, 199}, {-700, 1000}, {1234, -567}};
    for (size_t r = 0; r < reliefs.size(); ++r)
        for (const auto& [lx, ly] : lights) {
            std::vector<unsigned char> want(192000, 0x5a), got(192000, 0xa5);
            ASSERT_TRUE(fx::bump_path_select("plain"));
            vesabuffer = want.data();
            fx::_bump(l.data(), e.data(), lx, ly, reliefs[r].data());
            for (const char* path : paths) {
                std::fill(got.begin(), got.end(), 0x5a);
                ASSERT_TRUE(fx::bump_path_select(path));
                vesabuffer = got.data();
                fx::_bump(l.data(), e.data(), lx, ly, reliefs[r].data());
                ASSERT_EQ(got, want) << path << " relief " << r << " light " << lx << "," << ly;
            }
        }
    vesabuffer = frame.data();
    fx::bump_path_select(paths.back());
}

TEST_F(BumpShading, SumsWrapInsteadOfSaturating) {
    std::vector<unsigned char> e(16384, 200), l(65536, 100);
    for (unsigned char& b : plane) b = 77;   // any relief: every texel and light is the same
    fx::_bump(l.data(), e.data(), 160, 100, plane.data());
    EXPECT_EQ(frame[320 * 50 + 50], 44);
    EXPECT_EQ(frame[64000 + 320 * 50 + 50], 44);
    EXPECT_EQ(frame[0], 44);
}
