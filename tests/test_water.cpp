// The water's height field and view on prepared buffers, and the whole effect's
// phases on the cues.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "effect_frame.h"
#include "engine3d/universes.h"
#include "fx/water.h"
#include "main/preload.h"
#include "main/random.h"
#include "main/shared_tables.h"
#include "scene_harness.h"
#include "video/frames.h"

namespace {

using field = std::vector<int>;

}  // namespace

TEST(Water, DropStampReplacesHeights) {
    field f(64000, 0);
    f[320 * 50 + 100] = 500;   // an existing crest is not raised, it is replaced
    goccia(f.data(), 100, 50);
    const int c = 320 * 50 + 100;
    EXPECT_EQ(f[c], 192);
    EXPECT_EQ(f[c - 1], 182);
    EXPECT_EQ(f[c + 1], 182);
    EXPECT_EQ(f[c - 320], 172);
    EXPECT_EQ(f[c + 320], 172);
    for (int d : {-321, -319, 319, 321}) EXPECT_EQ(f[c + d], 164);
    EXPECT_EQ(f[c + 2], 0);
    EXPECT_EQ(f[c - 640], 0);
}

TEST(Water, DropsOnTheEdgeRowsStayInsideTheField) {
    field f(64000, 0);   // exactly the field: the sanitizer catches any stray write
    goccia(f.data(), 0, 0);
    goccia(f.data(), 319, 199);
    goccia(f.data(), 160, 0);
    goccia(f.data(), 160, 199);
    EXPECT_EQ(f[0], 192);
    EXPECT_EQ(f[1], 182);
    EXPECT_EQ(f[320], 172);
    EXPECT_EQ(f[63999], 192);
    EXPECT_EQ(f[63998], 182);
    EXPECT_EQ(f[63999 - 320], 172);
    EXPECT_EQ(f[160], 192);
    EXPECT_EQ(f[320 + 161], 164);
    EXPECT_EQ(f[320 * 199 + 160], 192);
    EXPECT_EQ(f[320 * 198 + 159], 164);
}

TEST(Water, StepSpreadsCrestsClampsAndDamps) {
    field old(64000, 0), nw(64000, 0);
    const int p = 320 * 100 + 100;
    old[p] = 256;
    nw[p + 5000] = 100;            // an old crest with no neighbours falls to 0, not below
    const int q = 320 * 50 + 50;   // a flat patch of 256 over an older 256: 2*256 - 256 - 1
    for (int d : {-321, -320, -319, -1, 1, 319, 320, 321}) old[q + d] = 256;
    nw[q] = 256;
    nw[4800] = 7;                  // outside the step: kept
    nw[59841] = 9;
    old[4800 + 320] = 4000;
    dowater(old.data(), nw.data());
    for (int d : {-321, -320, -319, -1, 1, 319, 320, 321}) EXPECT_EQ(nw[p + d], 64) << d;
    EXPECT_EQ(nw[p], 0);
    EXPECT_EQ(nw[p + 5000], 0);
    EXPECT_EQ(nw[q], 255);
    EXPECT_EQ(nw[4800], 7);
    EXPECT_EQ(nw[59841], 9);
    EXPECT_EQ(nw[4801], 1000);   // a cell the step never writes still feeds its neighbours
    for (int v : nw) EXPECT_GE(v, 0);
}

// One drop in still water spreads and dies out: the latest heights are all zero for
// the first time after exactly 59 steps, and the field stays still from then on.
TEST(Water, CalmFieldDiesDown) {
    field a(64000, 0), b(64000, 0);
    goccia(a.data(), 160, 100);
    int* o = a.data();
    int* n = b.data();
    auto still = [](const int* f) {
        for (int i = 0; i < 64000; ++i)
            if (f[i] != 0) return false;
        return true;
    };
    int first_still = -1;
    for (int step = 1; step <= 61; ++step) {
        dowater(o, n);
        std::swap(o, n);
        for (int i = 0; i < 64000; ++i) ASSERT_GE(o[i], 0) << "step " << step;
        if (first_still < 0 && still(o)) first_still = step;
    }
    EXPECT_EQ(first_still, 59);
    EXPECT_TRUE(still(o) && still(n));
}

class WaterView : public ::testing::Test {
protected:
    std::vector<unsigned char> picture = std::vector<unsigned char>(192000);
    std::vector<unsigned char> frame = std::vector<unsigned char>(192000, 99);
    field heights = field(64000, 0);
    void SetUp() override {
        for (int i = 0; i < 192000; ++i) picture[i] = static_cast<unsigned char>(i * 7 % 251);
        vesabuffer = frame.data();
    }
};

TEST_F(WaterView, FlatWaterShowsThePictureOnlyInItsRows) {
    plotwater(heights.data(), picture.data());
    for (int p = 0; p < 3; ++p) {
        const int base = p * 64000;
        EXPECT_EQ(frame[base + 4800], 99);
        EXPECT_EQ(frame[base + 4801], picture[base + 4801]);
        EXPECT_EQ(frame[base + 30000], picture[base + 30000]);
        EXPECT_EQ(frame[base + 59200], picture[base + 59200]);
        EXPECT_EQ(frame[base + 59201], 99);
        EXPECT_EQ(frame[base + 63999], 99);
        EXPECT_EQ(frame[base + 0], 99);
    }
}

TEST_F(WaterView, HeightsDisplaceAndBrighten) {
    const int o = 320 * 100 + 10;
    heights[o] = 40;        // d = (40 + 0 + 24) >> 4 = 4: four pixels on, one brighter
    heights[o + 320] = 24;
    plotwater(heights.data(), picture.data());
    for (int p = 0; p < 3; ++p) EXPECT_EQ(frame[p * 64000 + o], picture[p * 64000 + o + 4] + 1);
}

// Every pixel as the view's formula reads, over a rough surface with crests of every
// size (up to ones that push the source past the plane and the light past 255).
TEST_F(WaterView, EveryPixelIsItsFormula) {
    uint32_t seed = 9;
    for (int& h : heights) h = static_cast<int>((seed = seed * 1103515245u + 12345u) >> 16) % 3000;
    for (int o = 40000; o < 40100; ++o) heights[o] = 16 * 5000;
    plotwater(heights.data(), picture.data());
    for (int o = 0; o < 64000; ++o)
        for (int p = 0; p < 3; ++p) {
            int want = 99;
            if (o >= 4801 && o <= 59200) {
                const int d = (heights[o] + heights[o + 1] + heights[o + 320]) >> 4;
                const int src = std::min(o + d, 63999);
                want = std::min(255, picture[p * 64000 + src] + (d >> 2));
            }
            ASSERT_EQ(frame[p * 64000 + o], want) << o << " plane " << p;
        }
}

TEST_F(WaterView, DisplacementPastThePlaneReadsItsLastPixel) {
    // The last pixel of the blue plane is the last byte of the picture; anything beyond
    // would be outside it.
    for (int o : {59200, 59199, 50000}) heights[o] = 16 * 20000;
    picture[63999] = picture[127999] = picture[191999] = 0;
    plotwater(heights.data(), picture.data());
    for (int p = 0; p < 3; ++p) EXPECT_EQ(frame[p * 64000 + 59200], 255);
}

TEST(Water, SpriteImprintAddsGreyLevel) {
    field f(64000, 5);
    const int w = 2, h = 2, plane = 4;
    std::vector<unsigned char> spr(3 * plane, 0);
    spr[0] = 255, spr[plane + 0] = 255, spr[2 * plane + 0] = 254;   // 764 / 3 = 254
    spr[3] = 1, spr[plane + 3] = 1;                                 // 2 / 3 = 0
    spr[1] = 30;                                                    // 10
    putsprite32water(10, 20, w, h, spr.data(), f.data());
    EXPECT_EQ(f[320 * 20 + 10], 259);
    EXPECT_EQ(f[320 * 20 + 11], 15);
    EXPECT_EQ(f[320 * 21 + 11], 5);
    EXPECT_EQ(f[320 * 21 + 12], 5);
}

namespace {

// The show's rand from its unseeded start, drawn ahead so that the effect's own calls
// can be followed without taking any.
std::vector<int> rand_ahead(int n) {
    demo_srand(1);
    std::vector<int> r(static_cast<size_t>(n));
    for (int& v : r) v = demo_rand();
    demo_srand(1);
    return r;
}

// Where each presented frame of the whole effect belongs, with the cues at frames 267,
// 914 and 1454: 255 fade-in frames, 12 of rain, the boat's 640, 7 of the second rain,
// nine portraits of 59 frames, 9 calm ones and the 255-frame fade to black.
enum phase { fade_in_phase, rain, boat, second_rain, portraits, calm, fade_out_phase };
constexpr int cue_frames[] = {267, 914, 1454};
constexpr int last_frame = 1454 + 255;

phase phase_of(int frame) {
    if (frame <= 255) return fade_in_phase;
    if (frame <= 267) return rain;
    if (frame <= 267 + 640) return boat;
    if (frame <= 914) return second_rain;
    if (frame <= 914 + 9 * 59) return portraits;
    if (frame <= 1454) return calm;
    return fade_out_phase;
}

struct follow {
    static inline std::vector<int> r;
    static inline size_t next = 0;     // index of the next rand the effect should take
    static inline int wrong = 0;       // frames whose drop was not where expected
    static inline int first_wrong = 0;

    // At each presentation the latest field still holds the frame's drop: rain takes x
    // then y, the boat's rain y then x, calm water and the fades take none.
    static void check() {
        const int frame = effect_frame::presented + 1;
        int x = -1, y = -1;
        switch (phase_of(frame)) {
        case rain:
            x = r[next] % 316 + 2, y = r[next + 1] % 196 + 2;
            break;
        case boat:
            y = r[next] % 200, x = r[next + 1] % 320;
            break;
        case second_rain:
        case portraits:
            x = r[next] % 318 + 1, y = r[next + 1] % 198 + 1;
            break;
        default:
            break;
        }
        if (x >= 0) {
            next += 2;
            if (old[320 * y + x] != 192 && !wrong++) first_wrong = frame;
        }
        for (int c = 0; c < 3; ++c)
            if (frame == cue_frames[c]) curr_effect.fetch_add(1);
    }
};

}  // namespace

TEST(Water, TheEffectRunsItsPhasesInOrderOnTheCues) {
    effect_frame f;
    calcsincos();
    precalc_sinn_coss();
    calc_lightmap();
    std::vector<unsigned char> bed(192000, 60), leaves(192000, 0);
    for (int i = 0; i < 192000; i += 7) leaves[i] = 255;
    buffer = bed.data();
    foglie = leaves.data();
    // The effect releases the fields, the sprites and buffer1 itself.
    buffer1 = static_cast<unsigned char*>(std::calloc(192000, 1));
    water[0] = static_cast<int*>(std::calloc(128000, sizeof(int)));
    water[1] = water[0] + 64000;
    for (sprdata& s : sprites) {
        s.dim_x = 16, s.pos_x = 40, s.pos_y = 30;
        auto* block = static_cast<unsigned char*>(std::calloc(30, 16 * 144));
        for (int k = 0; k < 30; ++k) s.data[k] = block + k * 16 * 144;
        std::memset(s.data[29], 90, 16 * 144);
    }
    scene_test::mesh hull = scene_test::box(400, 150, 100);
    const TOBJECT saved = scenabarca.oggetti[0];
    scenabarca.oggetti[0] = TOBJECT{};
    hull.bind(&scenabarca.oggetti[0]);

    follow::r = rand_ahead(4000);
    follow::next = 0;
    follow::wrong = 0;
    effect_frame::on_present = follow::check;
    waterfx();

    EXPECT_EQ(effect_frame::presented, last_frame);
    EXPECT_EQ(effect_frame::blits, 0) << "every phase builds on its last picture";
    EXPECT_EQ(follow::wrong, 0) << "first at frame " << follow::first_wrong;
    EXPECT_EQ(follow::next, 2u * (12 + 640 + 7 + 9 * 59));
    EXPECT_EQ(demo_rand(), follow::r[follow::next]) << "calm water and the fades draw no rand";
    EXPECT_EQ(curr_effect.load(), 3);
    EXPECT_EQ(water[0], nullptr);
    EXPECT_EQ(buffer1, nullptr);
    for (const sprdata& s : sprites) EXPECT_EQ(s.data[0], nullptr);
    // The fade to black leaves nothing of the last picture.
    for (int i = 0; i < 192000; ++i) ASSERT_EQ(vesabuffer[i], 0) << i;

    scenabarca.oggetti[0] = saved;
    buffer = foglie = nullptr;
    demo_srand(1);
}
