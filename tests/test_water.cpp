// The water's height field and view on prepared buffers.
#include <gtest/gtest.h>

#include <vector>

#include "fx/water.h"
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
