// Zoom blur: one zoomed copy added as a signed change, and the effect's picture
// lifetime when the cue has already passed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "effect_frame.h"
#include "fx/zoom_blur.h"

namespace {

using frame = std::vector<unsigned char>;

// A frame is three planes of 64000 bytes, red, green, then blue, each holding 200 rows of 320
// pixels. x and y are not range-checked, so x = 320 would land on the next row.
void setpixel(frame& f, int x, int y, int r, int g, int b) {
    f[320 * y + x] = static_cast<unsigned char>(r);
    f[64000 + 320 * y + x] = static_cast<unsigned char>(g);
    f[128000 + 320 * y + x] = static_cast<unsigned char>(b);
}

// Source byte 128 is the neutral value. Red 255 therefore adds 7, green 128 adds nothing, and blue
// 0 would take 8 away but stops at 0. Only the red byte at 320 * 33 + 17 = 10577 may differ from
// 0.
TEST(ZoomBlur, FirstFrameChangesEachByteInPlace) {
    frame org(192000, 128), dest(192000, 0);
    setpixel(org, 17, 33, 255, 128, 0);
    domblur(org.data(), dest.data(), 1.0);
    EXPECT_EQ(dest[320 * 33 + 17], 7);
    EXPECT_EQ(dest[64000 + 320 * 33 + 17], 0);
    EXPECT_EQ(dest[128000 + 320 * 33 + 17], 0);
    for (int i = 0; i < 192000; ++i) {
        if (i != 320 * 33 + 17) {
            ASSERT_EQ(dest[i], 0) << i;
        }
    }
}

TEST(ZoomBlur, ChangesSaturateAtBothEnds) {
    struct change_case {
        int source, before, after;
    };
    // The expected values fit a change of source / 16 - 8, rounded down, so it runs from -8 to 7.
    // Sources 240 and 255 both give 7, and 128 and 143 both give 0. 250 + 7 is held at 255 and 5 -
    // 8 at 0, while 248 + 7 and 8 - 8 reach the limits exactly.
    const change_case cases[] = {
        {255, 250, 255}, {255, 248, 255}, {240, 100, 107}, {143, 100, 100}, {128, 100, 100},
        {127, 100, 99},  {15, 100, 92},   {0, 5, 0},       {0, 8, 0},       {100, 0, 0},
    };
    for (const change_case& c : cases) {
        frame org(192000, static_cast<unsigned char>(c.source));
        frame dest(192000, static_cast<unsigned char>(c.before));
        domblur(org.data(), dest.data(), 1.0);
        EXPECT_EQ(dest[0], c.after) << c.source << " on " << c.before;
        EXPECT_EQ(dest[191999], c.after) << c.source << " on " << c.before;
    }
}

TEST(ZoomBlur, FactorTwoUsesEverySourcePixelTwice) {
    // With fact 2 the tables are 80, 80, 81, 81, ..., 239 and 50, 50, 51, ..., 149:
    // a bright source pixel shows as a 2x2 square.
    frame org(192000, 128), dest(192000, 0);
    // Column 80 feeds x 0 and 1 and row 50 feeds y 0 and 1. The next source pixel fills the square
    // from (2,2), and (239,149) fills the last one, at x 318 to 319 and y 198 to 199.
    setpixel(org, 80, 50, 255, 255, 255);
    setpixel(org, 81, 51, 255, 255, 255);
    setpixel(org, 239, 149, 255, 255, 255);
    setpixel(org, 79, 49, 255, 255, 255);    // outside the sampled region
    setpixel(org, 240, 150, 255, 255, 255);
    domblur(org.data(), dest.data(), 2.0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool lit = (x < 2 && y < 2) || (x >= 2 && x < 4 && y >= 2 && y < 4) || (x >= 318 && y >= 198);
            ASSERT_EQ(dest[320 * y + x], lit ? 7 : 0) << x << "," << y;
            ASSERT_EQ(dest[128000 + 320 * y + x], lit ? 7 : 0) << x << "," << y;
        }
}

TEST(ZoomBlur, SourceStaysInsideThePictureAsTheZoomGrows) {
    // A picture bright only on its border: any row or column read past the edge would
    // come from the next row or plane. Walk the factor as the effect does.
    frame org(192000, 0);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (x == 0 || y == 0 || x == 319 || y == 199) org[p * 64000 + 320 * y + x] = 255;
    double fact = 1.0;
    for (int n = 0; n < 300; ++n, fact = fact + 0.02) {
        // A source byte of 0 takes 8 away, so a fresh frame of 8s falls to exactly 0, while any
        // 255 read from the border would leave 15.
        frame dest(192000, 8);
        domblur(org.data(), dest.data(), fact);
        // At factor 1 the picture maps one to one and its border is still in view, so the check
        // for 0 cannot hold there.
        if (n == 0) continue;
        // Beyond the first frame the border is zoomed out of view: everything darkens.
        for (int i = 0; i < 192000; i += 37) ASSERT_EQ(dest[i], 0) << n << ":" << i;
    }
}

// Runs each test in a temporary directory of its own, because picture() writes black.raw by a
// relative name. The process id keeps test processes running side by side apart. back is set at
// construction, before SetUp changes directory.
struct ZoomBlurEffect : ::testing::Test {
    effect_frame f;
    std::string dir;
    std::filesystem::path back = std::filesystem::current_path();
    void SetUp() override {
        dir = (std::filesystem::temp_directory_path() / ("zblur_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        // Step out first, so that the directory being removed is not the current one.
        std::filesystem::current_path(back);
        std::filesystem::remove_all(dir);
    }
    void picture(unsigned char value) {
        std::FILE* out = std::fopen("black.raw", "wb");
        // A failed ASSERT returns from picture() only, and the calling test carries on.
        ASSERT_NE(out, nullptr);
        const frame pic(192000, value);
        std::fwrite(pic.data(), 1, pic.size(), out);
        std::fclose(out);
    }
};

TEST_F(ZoomBlurEffect, AccumulatesWithoutClearingAndPresentsUnblurred) {
    picture(255);
    effect_frame::stop_after = 3;
    zblur();
    EXPECT_EQ(effect_frame::noblurs, 3);
    EXPECT_EQ(effect_frame::blits, 0);
    // Three frames of an all-255 picture add 7 each, 3 * 7 = 21. Clearing between frames would
    // leave 7. The picture is uniform, so the zoom factor does not affect the sum.
    EXPECT_EQ(f.red(0, 0), 21);
    EXPECT_EQ(f.blue(319, 199), 21);
}

TEST_F(ZoomBlurEffect, TheFirstFrameAddsOneStepOfThePicture) {
    picture(255);
    effect_frame::stop_after = 1;
    zblur();
    EXPECT_EQ(effect_frame::noblurs, 1);
    EXPECT_EQ(f.red(0, 0), 7);
}

TEST_F(ZoomBlurEffect, PassedCueStillLoadsThePicture) {
    picture(255);
    curr_effect = 11;
    zblur();
    EXPECT_EQ(effect_frame::presented, 0);
    EXPECT_EQ(f.red(0, 0), 0);
    // With the picture gone, the same call must exit with code 1, which shows that the file is
    // opened even when no frame is presented.
    std::filesystem::remove("black.raw");
    // The threadsafe style runs this test again from its start in a new process, so the child
    // writes and removes its own picture before it reaches the exit.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(zblur(), ::testing::ExitedWithCode(1), "");
}

}  // namespace
