// Ray-cast tunnel: texture animation, the ray against the cylinder, and the block fill
// from a prepared ray table.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <random>
#include <vector>

#include "effect_frame.h"
#include "fx/raycast_tunnel.h"
#include "main/preload.h"
#include "main/shared_tables.h"

namespace {

struct RaycastTunnel : ::testing::Test {
    effect_frame f;
    std::vector<unsigned char> texbuf = std::vector<unsigned char>(131072, 0);
    std::vector<unsigned char> tmap = std::vector<unsigned char>(131072, 0);
    std::vector<int> m1 = std::vector<int>(65536, 0);
    std::vector<int> d1 = std::vector<int>(256, 0);
    void SetUp() override { calcsincos(); }
    void allrays(rayinfo r) {
        for (rayinfo& x : ray) x = r;
    }
};

TEST_F(RaycastTunnel, WorkTexelIsClampedAtZero) {
    texbuf[0] = 50;   // map 0 and cnt 0: both tunnel samples read texel 0
    texbuf[65536 + 5] = 10;
    texbuf[65536 + 6] = 200;
    texbuf[65536 + 7] = 100;
    DoTexture(m1.data(), texbuf.data(), tmap.data(), 0, d1.data());
    EXPECT_EQ(tmap[65536 + 5], 0);
    EXPECT_EQ(tmap[65536 + 6], 100);
    EXPECT_EQ(tmap[65536 + 7], 0);
    EXPECT_EQ(tmap[6], 100);   // no shift
}

TEST_F(RaycastTunnel, TunnelSamplesFollowTheMapAndTheCounter) {
    // cnt 5: cn1 = 1280 - 2; the map value is negative and wraps.
    m1[9] = -40000;
    texbuf[(65536 - 40000 + 5) % 65536] = 30;
    texbuf[(65536 - 40000 + 1278) % 65536] = 40;
    texbuf[65536 + 9] = 255;
    DoTexture(m1.data(), texbuf.data(), tmap.data(), 5, d1.data());
    EXPECT_EQ(tmap[65536 + 9], 255 - 30 - 40);
}

TEST_F(RaycastTunnel, NegativeRowShiftRunsIntoTheNextRow) {
    for (int o = 0; o < 65536; ++o) texbuf[65536 + o] = static_cast<unsigned char>(o * 7 + (o >> 8));
    d1[1] = -3;     // row 1 shifts by 253
    d1[255] = -3;   // the last row runs on into the first
    d1[10] = 40;
    DoTexture(m1.data(), texbuf.data(), tmap.data(), 0, d1.data());
    const unsigned char* grid = texbuf.data() + 65536;
    EXPECT_EQ(tmap[256 + 0], grid[256 + 253]);
    EXPECT_EQ(tmap[256 + 3], grid[512]);
    EXPECT_EQ(tmap[256 + 255], grid[512 + 252]);
    EXPECT_EQ(tmap[65280 + 3], grid[0]);
    EXPECT_EQ(tmap[2560 + 216], grid[2816]);
    // The counter picks the entry: with cnt 9, row 1 reads entry 10.
    DoTexture(m1.data(), texbuf.data(), tmap.data(), 9, d1.data());
    EXPECT_EQ(tmap[256 + 0], grid[256 + 40]);
}

TEST_F(RaycastTunnel, EveryTextureAnimationPathMatchesThePlainLoop) {
    // Full-range texels clamp at 0 and keep 255; map values and counters at the int
    // limits reach both ends of the texture; row shifts of 0, 255 and negative ones
    // run into the next row, the last row's into the first.
    std::mt19937 rng(16);
    for (int& v : m1) v = static_cast<int>(rng());
    m1.front() = INT_MIN;
    m1.back() = INT_MAX;
    m1[1] = -1;
    m1[65534] = 65535;
    for (auto& b : texbuf) b = static_cast<unsigned char>(rng());
    for (int k = 0; k < 64; ++k) texbuf[65536 + 16 * k] = 255, texbuf[65536 + 16 * k + 15] = 0;
    for (int& d : d1) d = static_cast<int>(rng() % 601) - 300;
    d1[0] = 0;
    d1[1] = 255;
    d1[255] = -1;
    const std::vector<const char*> paths = DoTexture_paths();
    ASSERT_FALSE(paths.empty());
    EXPECT_STREQ(paths.front(), "plain");
    EXPECT_STREQ(DoTexture_path_current(), paths.back());   // the best path is the default
    EXPECT_FALSE(DoTexture_path_select("no-such-path"));
    std::vector<unsigned char> plain(131072);
    for (const char* path : paths) {
        ASSERT_TRUE(DoTexture_path_select(path));
        for (const int cnt : {0, 1, 5, 254, 777, -5, INT_MAX, INT_MIN}) {
            std::fill(plain.begin(), plain.end(), 0x5a);
            std::fill(tmap.begin(), tmap.end(), 0x5a);
            DoTexture_plain(m1.data(), texbuf.data(), plain.data(), cnt, d1.data());
            DoTexture(m1.data(), texbuf.data(), tmap.data(), cnt, d1.data());
            for (int i = 0; i < 131072; ++i) ASSERT_EQ(tmap[i], plain[i]) << path << " " << cnt << " " << i;
        }
    }
    DoTexture_path_select(paths.back());
}

TEST_F(RaycastTunnel, DistortionTable) {
    calcdist(d1.data());
    EXPECT_EQ(d1[0], 80);
    for (int v : d1) ASSERT_TRUE(v >= -104 && v <= 104);
}

TEST_F(RaycastTunnel, RotationTurnsAboutZThenYThenX) {
    vect v = {1, 0, 0};
    rotate(&v, {512, 0, 512});   // a quarter turn about z, then about x
    EXPECT_NEAR(v.x, 0, 1e-5);
    EXPECT_NEAR(v.y, 0, 1e-5);
    EXPECT_NEAR(v.z, 1, 1e-5);
    vect w = {1, 0, 0};
    rotate(&w, {0, 512, 0});
    EXPECT_NEAR(w.z, 1, 1e-5);
}

TEST_F(RaycastTunnel, RayAgainstTheCylinder) {
    const vect o = {0, 0, 0};
    // Dx^2 + Dy^2 = 10 / 2^18 exactly: delta is exactly 10.0, a miss.
    const rayinfo miss = castray(o, {3.0 / 512, 1.0 / 512, 1});
    EXPECT_EQ(miss.u, 0);
    EXPECT_EQ(miss.v, 0);
    EXPECT_EQ(miss.l, ray_fog_limit);
    EXPECT_NE(castray(o, {3.0 / 512, 1.01 / 512, 1}).u, 0);
    // Hits (0, 256, 256): a quarter turn round, 51.2 texels down the axis.
    const rayinfo hit = castray(o, {0, 1, 1});
    EXPECT_EQ(hit.u, 3355443);
    EXPECT_EQ(hit.v, 8388609);   // half of pi, times 5340354.826
    EXPECT_EQ(hit.l, 503316);
    // Far down the tunnel the fog depth is limited to 255.0.
    EXPECT_EQ(castray(o, {0.01, 0, 1}).l, ray_fog_limit);
}

TEST_F(RaycastTunnel, MissDrawsFogFromTexelZero) {
    allrays({0, 0, ray_fog_limit});
    for (const int t : {100, 200}) {
        tmap[0] = static_cast<unsigned char>(t);
        fillblocks(tmap.data());
        EXPECT_EQ(f.red(50, 50), 0);
        EXPECT_EQ(f.green(50, 50), t + 127 > 255 ? 255 : t + 127);
        EXPECT_EQ(f.blue(50, 50), 255);
    }
}

TEST_F(RaycastTunnel, BlocksInterpolateTheirCornerRays) {
    // One texel per pixel in both directions, no fog: the picture is the texture.
    for (int k = 0; k < 1000; ++k) ray[k] = {(k % 40) * 8 << 16, (k / 40) * 8 << 16, 0};
    for (int k = 0; k < 65536; ++k) tmap[k] = static_cast<unsigned char>(k * 37 + (k >> 8));
    fillblocks(tmap.data());
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 312; ++x) {
            const int t = tmap[256 * y + (x & 255)];
            ASSERT_EQ(f.red(x, y), t) << x << "," << y;
            ASSERT_EQ(f.green(x, y), t) << x << "," << y;
            ASSERT_EQ(f.blue(x, y), t) << x << "," << y;
        }
}

TEST_F(RaycastTunnel, FogDepthTruncatedBelowZeroCountsAsClear) {
    // l falls from 3 to 0 down the left edge; the truncated step (-1 per line) takes
    // it below 0 before the block ends.
    allrays({0, 0, 3});
    for (int k = 40; k < 1000; ++k) ray[k].l = 0;
    tmap[0] = 0;
    fillblocks(tmap.data());
    for (int y = 0; y < 8; ++y) {
        ASSERT_EQ(f.red(0, y), 0);
        ASSERT_EQ(f.green(0, y), 0) << y;
        ASSERT_EQ(f.blue(0, y), 0) << y;
    }
}

TEST_F(RaycastTunnel, EveryBlockFillPathMatchesThePlainLoop) {
    // Coordinates over the whole 32-bit range wrap; fog depths far below 0 and far
    // above 255.0 reach both limits of each colour, as do texels of 0 and 255.
    std::mt19937 rng(16);
    const auto depth = [&] { return static_cast<int>(rng() % (1u << 31)) - (1 << 30); };
    struct rays {
        const char* name;
        std::function<rayinfo(int)> at;
    };
    const rays tables[] = {
        {"random", [&](int) { return rayinfo{static_cast<int>(rng()), static_cast<int>(rng()), depth()}; }},
        {"limits", [&](int k) { return rayinfo{k % 2 ? INT_MAX : INT_MIN, k % 3 ? INT_MIN : INT_MAX, k % 5 ? 0 : ray_fog_limit}; }},
        {"fog near 0", [&](int k) { return rayinfo{k << 19, k << 17, static_cast<int>(rng() % 5)}; }},
        {"shown", [&](int) { return rayinfo{static_cast<int>(rng()), static_cast<int>(rng()), static_cast<int>(rng() % ray_fog_limit)}; }},
    };
    const std::vector<const char*> paths = fillblocks_paths();
    ASSERT_FALSE(paths.empty());
    EXPECT_STREQ(paths.front(), "plain");
    EXPECT_STREQ(fillblocks_path_current(), paths.back());   // the best path is the default
    EXPECT_FALSE(fillblocks_path_select("no-such-path"));
    std::vector<unsigned char> plain(frame_bytes);
    for (const unsigned char fill : {0, 1, 255}) {
        for (auto& b : tmap) b = static_cast<unsigned char>(rng());
        for (int k = 0; k < 65536; k += 3) tmap[k] = fill;
        for (const rays& r : tables) {
            for (int k = 0; k < 1000; ++k) ray[k] = r.at(k);
            std::fill(f.block.begin(), f.block.end(), 0x5a);
            fillblocks_plain(tmap.data());
            plain.assign(f.frame(), f.frame() + frame_bytes);
            for (const char* path : paths) {
                ASSERT_TRUE(fillblocks_path_select(path));
                std::fill(f.block.begin(), f.block.end(), 0x5a);
                fillblocks(tmap.data());
                for (int i = 0; i < frame_bytes; ++i)
                    ASSERT_EQ(f.frame()[i], plain[i]) << path << " " << r.name << " " << int(fill) << " " << i;
            }
        }
    }
    fillblocks_path_select(paths.back());
}

TEST_F(RaycastTunnel, RightAndBottomBandsKeepTheFrame) {
    // Drawn over two different fillings: the picture must not depend on what was
    // there, and the bands must be exactly what was there.
    std::fill(tmap.begin(), tmap.end(), 0x11);
    std::vector<unsigned char> first;
    for (const unsigned char fill : {0x5a, 0xa5}) {
        std::fill(f.block.begin(), f.block.end(), fill);
        DoTunnel({0, 0, 0}, tmap.data(), {0, 0, 0});
        if (first.empty()) first.assign(f.frame(), f.frame() + frame_bytes);
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 320; ++x) {
                    const int i = p * frame_plane + 320 * y + x;
                    if (x >= 312 || y >= 192) ASSERT_EQ(f.frame()[i], fill) << p << ":" << x << "," << y;
                    else ASSERT_EQ(f.frame()[i], first[i]) << p << ":" << x << "," << y;
                }
    }
    // The ray of column 20, row 12 runs almost along the axis, into the fog.
    EXPECT_EQ(ray[40 * 12 + 20].l, ray_fog_limit);
    EXPECT_GT(ray[40 * 12 + 20].u, 0);
}

TEST_F(RaycastTunnel, EffectHalvesTheTextureAndPresentsUnblurred) {
    std::vector<unsigned char> org(65536, 255);
    tex = texbuf.data();
    textorg = org.data();
    textmap = tmap.data();
    map1 = m1.data();
    effect_frame::stop_after = 2;
    djtunfx();
    EXPECT_EQ(effect_frame::noblurs, 2);
    EXPECT_EQ(effect_frame::blits, 0);
    for (int k = 0; k < 65536; k += 4099) ASSERT_EQ(texbuf[k], 127);
    EXPECT_EQ(def1[0], 80);
    tex = textorg = textmap = nullptr;
    map1 = nullptr;
}

}  // namespace
