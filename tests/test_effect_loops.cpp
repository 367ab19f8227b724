// The effects' frame loops against the effect counter, run on synthetic pictures with
// a presentation that only counts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "effect_frame.h"
#include "fx/bump_tunnel.h"
#include "fx/dune.h"
#include "fx/metaballs.h"
#include "fx/raycast_tunnel.h"
#include "fx/voxel.h"
#include "fx/zoom_blur.h"
#include "main/music.h"
#include "main/preload.h"
#include "main/shared_tables.h"
#include "video/frames.h"

namespace {

// Runs effect loops without a display and checks when they stop. EffectLoops points the effects'
// global buffers at its own vectors and installs counting_present, which raises curr_effect at a
// chosen presentation, so a test sets the counter and the cue, runs the effect and reads how many
// frames came out. CounterLoops supplies a wider set of buffers for a table of effects and takes
// its count from effect_frame. The buffers, callbacks and counters are globals, so a test has to
// set curr_effect before it runs an effect.
int presented = 0;
int cue_at = 0;   // the presentation that raises the counter

// The comparison is an equality after the increment, so the counter rises once, at presentation
// cue_at exactly. With cue_at at 0 it never rises here, since the first value compared is 1.
void counting_present() {
    if (++presented == cue_at) curr_effect.fetch_add(1);
}

class EffectLoops : public ::testing::Test {
protected:
    std::vector<unsigned char> frame = std::vector<unsigned char>(192000, 0);
    std::vector<unsigned char> work = std::vector<unsigned char>(192000, 0);
    std::vector<unsigned char> logo = std::vector<unsigned char>(64000, 40);
    std::vector<unsigned char> env = std::vector<unsigned char>(49152, 90);
    std::vector<unsigned char> env1 = std::vector<unsigned char>(16384, 30);
    std::vector<unsigned char> tx = std::vector<unsigned char>(131072, 0);
    std::vector<unsigned char> txorg = std::vector<unsigned char>(65536, 200);
    std::vector<int> tunnelmap = std::vector<int>(64000);
    void SetUp() override {
        calcsincos();
        tables();
        calclmap();
        calcmap(tunnelmap.data());
        vesabuffer = frame.data();
        buffer = work.data();
        envlogo = logo.data();
        emap = env.data();
        emap1 = env1.data();
        tex = tx.data();
        textorg = txorg.data();
        map = tunnelmap.data();
        // Both callbacks count, so presented is the same whichever one an effect calls. cue_at is
        // not reset here: each test sets its own.
        blit = blitnoblur = counting_present;
        presented = 0;
    }
    // The vectors die with the fixture, so the globals are cleared to leave no pointer into freed
    // memory.
    void TearDown() override {
        buffer = envlogo = emap = emap1 = tex = textorg = nullptr;
        map = nullptr;
        vesabuffer = nullptr;
        blit = blitnoblur = nullptr;
    }
};

}  // namespace

TEST_F(EffectLoops, MetaballsFinishTheCycleInWhichTheCueArrives) {
    curr_effect = 3;
    cue_at = 40;   // in the second cycle
    blobsfx();
    // The cue comes at presentation 40, yet the loop goes on to 72. A counter test after each
    // frame would have stopped it at 40.
    EXPECT_EQ(presented, 72);
    EXPECT_EQ(nblobs, 0);
    EXPECT_EQ(curr_effect.load(), 4);
    curr_effect = 0;
}

TEST_F(EffectLoops, MetaballsWithTheCuePassedDrawNothing) {
    curr_effect = 4;
    // The counter starts past the metaballs' value of 3 and the cue is off, so a frame drawn here
    // could only come from the effect ignoring the counter.
    cue_at = 0;
    blobsfx();
    EXPECT_EQ(presented, 0);
    EXPECT_EQ(nblobs, 0);
    curr_effect = 0;
}

TEST_F(EffectLoops, BumpTunnelRunsUntilItsCueAndDrawsRedAndGreenOnly) {
    curr_effect = 11;
    cue_at = 5;
    tunnelfx();
    EXPECT_EQ(presented, 5);
    EXPECT_EQ(tx[0], 66);   // 200 * 171 >> 9
    // The frame is three planes of 64000 bytes and starts as zeros, so a nonzero byte from 128000
    // on means that the third plane was written.
    for (int i = 128000; i < 192000; ++i) ASSERT_EQ(frame[i], 0);
    for (int c = 0; c < 320; ++c) EXPECT_EQ(frame[320 * 199 + c], 0);
    curr_effect = 0;
}

// Frame n of the tunnel uses cnt = n and the light at rad = 0.03 n, both stepped after
// the presentation: the second frame is the pieces run by hand with cnt 1, rad 0.03.
TEST_F(EffectLoops, BumpTunnelStepsItsCounterAndLightAfterEachFrame) {
    // The uniform fills of SetUp would look alike at every tunnel position, so both sources get
    // varying values to make a wrong cnt or light position show.
    for (int i = 0; i < 65536; ++i) txorg[i] = static_cast<unsigned char>(i * 37 % 256);
    for (int i = 0; i < 16384; ++i) env1[i] = static_cast<unsigned char>(i * 11 % 256);
    curr_effect = 11;
    cue_at = 2;
    tunnelfx();
    ASSERT_EQ(presented, 2);
    // Copied before the pieces are run by hand, so that a later write to frame cannot change what
    // the effect showed.
    const std::vector<unsigned char> shown = frame;
    std::vector<unsigned char> plane(64000);
    dotunn(map, tex, 1, plane.data());
    smooth8(plane.data());
    int lx, ly;
    lightpath(nextrad(0.0), &lx, &ly);
    fx::_bump(lmap, emap1, lx, ly, plane.data());
    EXPECT_EQ(frame, shown);
    EXPECT_EQ(std::vector<unsigned char>(work.begin(), work.begin() + 64000), plane);
    curr_effect = 0;
}

namespace {

// Every buffer the counter-driven effects read, synthetic, and the zoom blur's picture
// file in a directory of the test's own.
class CounterLoops : public ::testing::Test {
protected:
    std::vector<unsigned char> tx = std::vector<unsigned char>(131072, 0);
    std::vector<unsigned char> txorg = std::vector<unsigned char>(65536, 120);
    std::vector<unsigned char> tmap = std::vector<unsigned char>(131072, 0);
    std::vector<unsigned char> work = std::vector<unsigned char>(192000, 0);
    std::vector<unsigned char> env1 = std::vector<unsigned char>(16384, 30);
    std::vector<unsigned char> lensbuf = std::vector<unsigned char>(256, 1);
    // The colours hold three bytes for each of these 65793 entries: 3 * 65793 = 197379.
    std::vector<unsigned char> heights = std::vector<unsigned char>(65793, 100);
    std::vector<unsigned char> colours = std::vector<unsigned char>(197379, 50);
    std::vector<int> m = std::vector<int>(64000, 0);
    std::vector<int> m1 = std::vector<int>(65536, 0);
    std::filesystem::path back, dir;
    void SetUp() override {
        calcsincos();
        tables();
        calclmap();
        tex = tx.data();
        textorg = txorg.data();
        textmap = tmap.data();
        buffer = work.data();
        emap1 = env1.data();
        lens = lensbuf.data();
        hmap = heights.data();
        cmap = colours.data();
        map = m.data();
        map1 = m1.data();
        // Saved before the move into dir, because TearDown has to step back out before it deletes
        // that directory. The process id keeps test processes running side by side apart.
        back = std::filesystem::current_path();
        dir = std::filesystem::temp_directory_path() / ("quillon-loops-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        // The temporary stream closes at the end of this statement, so all 192000 bytes are in the
        // file before an effect opens it.
        std::ofstream("black.raw", std::ios::binary) << std::string(192000, '\x40');
    }
    void TearDown() override {
        tex = textorg = textmap = buffer = emap1 = lens = hmap = cmap = nullptr;
        map = map1 = nullptr;
        std::filesystem::current_path(back);
        std::filesystem::remove_all(dir);
    }
};

}  // namespace

// Each effect loops while curr_effect is at most its threshold: at the threshold it
// draws (here until the presentation raises the counter), one above it draws nothing.
TEST_F(CounterLoops, EveryEffectRunsWhileTheCounterIsAtMostItsThreshold) {
    const struct {
        const char* name;
        void (*run)();
        int threshold;
    } effects[] = {
        {"dune", dune, 6},       {"djtunfx", djtunfx, 7}, {"voxelfx", voxelfx, 8},
        {"zblur", zblur, 10},    {"tunnelfx", tunnelfx, 11},
    };
    for (const auto& e : effects)
        for (int above = 0; above <= 1; ++above) {
            SCOPED_TRACE(std::string(e.name) + (above ? " above" : " at") + " its threshold");
            effect_frame f;
            effect_frame::stop_after = 3;
            // For dune this gives 6, which must present three frames, then 7, which must present
            // none.
            curr_effect = e.threshold + above;
            e.run();
            EXPECT_EQ(effect_frame::presented, above ? 0 : 3);
        }
}
