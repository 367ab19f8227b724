// The logo scene: angle wraps, the settle rules and the held pose, the plasma's corner
// as the logo's environment map, and the phase loops against the effect counter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "engine3d/universes.h"
#include "main/preload.h"
#include "scene_harness.h"
#include "scenes/angle_wrap.h"
#include "scenes/logo.h"

namespace {

TEST(SceneLogo, AnglesWrapWith359BelowZero) {
    struct {
        int in, out;
    } cases[] = {{-1, 358}, {-2, 357}, {0, 0}, {359, 359}, {360, 0}, {361, 1}, {-359, 0}, {-720, 357}, {1000, 280}};
    for (auto c : cases) EXPECT_EQ(wrap_degrees(c.in), c.out) << c.in;
}

TEST(SceneLogo, TumbleTurnsAndWraps) {
    logostate s{};
    s.alias.rx0 = 359;
    s.alias.ry0 = 358;
    s.alias.rz0 = 0;
    logo_tumble(&s);
    EXPECT_EQ(s.alias.rx0, 0);
    EXPECT_EQ(s.alias.ry0, 0);
    EXPECT_EQ(s.alias.rz0, 358);   // -1 gains 359
}

TEST(SceneLogo, SettleRulesOneFrame) {
    struct {
        int rx, ry, rz, bx, by, bz;     // before
        int erx, ery, erz, ebx, eby, ebz;  // after one frame
    } cases[] = {
        {80, 0, 0, 0, 0, 0, 82, 2, 358, 0, 0, 0},        // far from the pose: 2, 2 and -1 per frame
        {83, 0, 0, 0, 0, 0, 84, 2, 358, 1, 0, 0},        // rx0 reaches 84, within 6 of 90
        {84, 0, 0, 1, 0, 0, 85, 2, 358, 1, 0, 0},        // settled x still turns 1 per frame
        {120, 172, 187, 1, 0, 0, 121, 174, 186, 1, 0, 0},
        {121, 174, 186, 1, 0, 0, 122, 174, 186, 1, 1, 1},  // y and z stop inside the window
        {358, 359, 0, 0, 0, 0, 0, 1, 358, 0, 0, 0},      // 360 -> 0, 361 -> 1, -1 -> 358
    };
    for (auto& c : cases) {
        logostate s{};
        s.alias.rx0 = c.rx, s.alias.ry0 = c.ry, s.alias.rz0 = c.rz;
        s.bx = c.bx, s.by = c.by, s.bz = c.bz;
        logo_settle(&s);
        // All three flags set on the same frame already fix the pose.
        if (c.ebx && c.eby && c.ebz) c.erx = 90, c.ery = 180, c.erz = 0;
        EXPECT_EQ(s.alias.rx0, c.erx) << c.rx << "," << c.ry << "," << c.rz;
        EXPECT_EQ(s.alias.ry0, c.ery) << c.rx << "," << c.ry << "," << c.rz;
        EXPECT_EQ(s.alias.rz0, c.erz) << c.rx << "," << c.ry << "," << c.rz;
        EXPECT_EQ(s.bx, c.ebx);
        EXPECT_EQ(s.by, c.eby);
        EXPECT_EQ(s.bz, c.ebz);
    }
}

TEST(SceneLogo, SettlesIntoPose90_180_0AndHoldsIt) {
    // From the tumble's state after a few hundred frames, as in the show.
    logostate s{};
    s.alias.rx0 = 60;
    for (int f = 0; f < 333; ++f) logo_tumble(&s);
    int frames = 0;
    while (!(s.bx && s.by && s.bz) && frames < 400) {
        logo_settle(&s);
        ++frames;
    }
    ASSERT_LT(frames, 400) << "the logo never settled";
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(s.alias.rx0, 90);
        EXPECT_EQ(s.alias.ry0, 180);
        EXPECT_EQ(s.alias.rz0, 0);   // not the 180 it settled near
        logo_settle(&s);
    }
}

struct plasma_fixture : ::testing::Test {
    scene_test::harness h;
    std::vector<unsigned char> picture = std::vector<unsigned char>(64000);
    std::vector<unsigned char> env = std::vector<unsigned char>(logo_envmap_bytes, 0xAB);
    unsigned char* saved_envlogo = envlogo;
    void SetUp() override {
        tables();
        for (int i = 0; i < 64000; ++i) picture[i] = static_cast<unsigned char>((i * 31) % 97);
        envlogo = picture.data();
    }
    void TearDown() override { envlogo = saved_envlogo; }
};

TEST_F(plasma_fixture, EnvMapIsTheBottomRightCornerTurned) {
    logostate s{};
    s.i1 = 400, s.j1 = -300, s.k1 = 100;
    s.alias.envmap = env.data();
    for (int frame = 0; frame < 2; ++frame) {
        logo_plasma(&s, vesabuffer);
        for (int row = 0; row < 128; ++row)
            for (int col = 0; col < 128; ++col) {
                const int o = 63999 - (320 * row + col);
                const unsigned char* t = &env[4 * (row * 128 + col)];
                for (int p = 0; p < 3; ++p) ASSERT_EQ(t[p], vesabuffer[p * frame_plane + o]) << row << "," << col;
                ASSERT_EQ(t[3], 0xAB);   // the fourth byte is never written
            }
    }
    EXPECT_EQ(s.i1, 392);
    EXPECT_EQ(s.j1, -296);
    EXPECT_EQ(s.k1, 98);
}

// The formula pixel by pixel, straight from its definition, against the row-wise pass.
TEST_F(plasma_fixture, MatchesTheFormulaOverTwoFrames) {
    logostate s{};
    s.i1 = 400, s.j1 = -300, s.k1 = 100;
    s.alias.envmap = env.data();
    for (int frame = 0; frame < 2; ++frame) {
        logo_plasma(&s, vesabuffer);
        const int i1 = s.i1, j1 = s.j1, k1 = s.k1;
        for (int row = 0; row < 200; ++row)
            for (int col = 0; col < 320; ++col) {
                const int i2 = stab1[(j1 + row) & 511], j2 = stab1[(i1 + row) & 511];
                const int k2 = stab2[(row + k1 + 320) & 511];
                const int c0 = (stab3[(j2 + row) & 511] + stab1[(k2 + col) & 511]) >> 2;
                const int c1 = (stab1[(k2 + row) & 511] + stab2[(2 * col - row - i2) & 511]) >> 2;
                const int c2 = (stab2[(2 * row - col + i2) & 511] + stab3[(j2 + col) & 511]) >> 2;
                const int o = 63999 - (320 * row + col);
                const int e = envlogo[o];
                const int want[3] = {std::min(255, c0 + e + c1), std::min(255, c1 + e + c2), std::min(255, c2 + e + c0)};
                for (int p = 0; p < 3; ++p)
                    ASSERT_EQ(vesabuffer[p * frame_plane + o], std::max(0, want[p])) << row << "," << col << " plane " << p;
            }
    }
}

TEST_F(plasma_fixture, ChannelsSaturateBothWays) {
    logostate s{};
    s.alias.envmap = env.data();
    // The darkest tables: green = 11 + 0 + (-14) would go below 0.
    for (int i = 0; i < 512; ++i) stab1[i] = 98, stab2[i] = -53, stab3[i] = 0;
    std::memset(picture.data(), 0, 64000);
    logo_plasma(&s, vesabuffer);
    EXPECT_EQ(vesabuffer[0], 24 + 11);            // red = c0 + e + c1
    EXPECT_EQ(vesabuffer[frame_plane], 0);        // green clamped at 0, not wrapped to 253
    EXPECT_EQ(vesabuffer[2 * frame_plane], 10);   // blue = c2 + e + c0
    std::memset(picture.data(), 250, 64000);
    logo_plasma(&s, vesabuffer);
    EXPECT_EQ(vesabuffer[0], 255);
    EXPECT_EQ(vesabuffer[frame_plane], 247);
}

// Every plasma path gives the plain loop's frame and map: over phases whose table runs
// start at every parity and wrap, with tables at the edges of the 16-bit copy and a
// picture of 0 and 255 bytes (both clamps), and with a value too wide for 16 bits,
// which the narrow paths must leave to the plain loop. The texels' fourth bytes stay.
TEST_F(plasma_fixture, EveryPathGivesThePlainBytes) {
    const std::vector<const char*> paths = logo_plasma_paths();
    ASSERT_FALSE(paths.empty());
    EXPECT_STREQ(paths.front(), "plain");
    EXPECT_STREQ(logo_plasma_path_current(), paths.back());
    EXPECT_FALSE(logo_plasma_path_select("no-such-path"));
    for (int kind = 0; kind < 3; ++kind) {
        tables();
        if (kind == 1) {
            unsigned x = 12345;
            auto next = [&x] { return x = x * 1103515245u + 12345u, static_cast<int>((x >> 8) % 16384) - 8192; };
            for (int i = 0; i < 512; ++i) stab1[i] = next(), stab2[i] = next(), stab3[i] = next();
            stab1[5] = 8191, stab2[6] = -8192, stab3[7] = 8191;
            for (int i = 0; i < 64000; ++i) picture[i] = (i * 7) % 3 == 0 ? 0 : (i % 3 == 1 ? 255 : i % 251);
        }
        if (kind == 2) stab3[200] = 40000;
        for (int phase = 0; phase < 140; phase += kind == 0 ? 1 : 7) {
            const int i1 = 400 - 4 * phase, j1 = -300 + 2 * phase, k1 = 100 - phase;
            std::vector<unsigned char> want_frame, want_env;
            for (const char* path : paths) {
                ASSERT_TRUE(logo_plasma_path_select(path));
                std::vector<unsigned char> frame(frame_bytes, 7), map(logo_envmap_bytes);
                for (int i = 0; i < logo_envmap_bytes; ++i) map[i] = static_cast<unsigned char>(i * 37 + phase);
                logostate s{};
                s.i1 = i1, s.j1 = j1, s.k1 = k1;
                s.alias.envmap = map.data();
                logo_plasma(&s, frame.data());
                if (want_frame.empty()) {
                    want_frame = frame, want_env = map;
                    continue;
                }
                const auto f = std::mismatch(frame.begin(), frame.end(), want_frame.begin());
                ASSERT_TRUE(f.first == frame.end()) << path << " tables " << kind << " phase " << phase << " frame at "
                                                    << (f.first - frame.begin()) << ": " << int(*f.first) << " not "
                                                    << int(*f.second);
                const auto m = std::mismatch(map.begin(), map.end(), want_env.begin());
                ASSERT_TRUE(m.first == map.end()) << path << " tables " << kind << " phase " << phase << " map at "
                                                  << (m.first - map.begin()) << ": " << int(*m.first) << " not "
                                                  << int(*m.second);
            }
        }
    }
    tables();
    logo_plasma_path_select(paths.back());
}

struct logo_run : plasma_fixture {
    std::vector<unsigned char> still = std::vector<unsigned char>(frame_bytes);
    unsigned char* saved_zoccola = zoccola;
    TOBJECT saved_object = scenalogo.oggetti[0];
    void SetUp() override {
        plasma_fixture::SetUp();
        for (int i = 0; i < frame_bytes; ++i) still[i] = static_cast<unsigned char>(i % 251);
        zoccola = still.data();
        scenalogo.oggetti[0] = TOBJECT{};
    }
    void TearDown() override {
        zoccola = saved_zoccola;
        scenalogo.oggetti[0] = saved_object;
        plasma_fixture::TearDown();
    }
};

TEST_F(logo_run, PassedCueRunsOnlyTheFadesIntoTheStill) {
    curr_effect = 6;
    std::memset(vesabuffer, 0, frame_bytes);
    logo();
    EXPECT_EQ(scene_test::presented, 510);
    EXPECT_EQ(std::memcmp(vesabuffer, still.data(), frame_bytes), 0);
}

TEST_F(logo_run, PhasesFollowTheCounterThenFadeForAFixed510) {
    struct {
        int entry;
        std::vector<std::pair<int, int>> cues;
        int frames;
    } cases[] = {
        {4, {{3, 5}, {7, 6}}, 7 + 510},   // tumble 3 frames, settle 4
        {5, {{2, 6}}, 2 + 510},           // entered late: straight into the settle phase
    };
    scenalogo.oggetti[0].rx0 = 11;
    for (auto& c : cases) {
        scene_test::presented = 0;
        curr_effect = c.entry;
        scene_test::cues = c.cues;
        logo();
        EXPECT_EQ(scene_test::presented, c.frames) << c.entry;
        EXPECT_EQ(std::memcmp(vesabuffer, still.data(), frame_bytes), 0);
    }
    EXPECT_EQ(scenalogo.oggetti[0].rx0, 11);   // only the copy turns
    EXPECT_EQ(scenalogo.oggetti[0].rt_env, 0);
    EXPECT_EQ(scenalogo.camera.z0, 1640);
    EXPECT_EQ(rt_sort_type, 1);
    EXPECT_EQ(FORCE2SIDED, 0);
}

}  // namespace
