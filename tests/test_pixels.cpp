// Compositing utilities on planar frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "main/preload.h"
#include "video/pixels.h"

namespace {

using frame = std::vector<unsigned char>;

// A frame holds its red, green and blue bytes as three planes end to end, so pixel i is spread
// over i, plane + i and 2 * plane + i. The plane size is passed in because small sprites use their
// own: 6 bytes for a 3 by 2 sprite, 64000 for a full frame.
void setpixel(frame& f, int plane, int i, int r, int g, int b) {
    f[i] = static_cast<unsigned char>(r);
    f[plane + i] = static_cast<unsigned char>(g);
    f[2 * plane + i] = static_cast<unsigned char>(b);
}

}  // namespace

// Every path, the plain loop included, against the rule.
TEST(Pixels, ClipZeroSkipsOnlyPureBlack) {
    const std::vector<const char*> paths = putscreen32clip0_paths();
    ASSERT_FALSE(paths.empty());
    EXPECT_STREQ(paths.front(), "plain");
    EXPECT_STREQ(putscreen32clip0_path_current(), paths.back());   // the best path is the default
    EXPECT_FALSE(putscreen32clip0_path_select("no-such-path"));
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(putscreen32clip0_path_select(path));
        frame spr(192000, 0), dest(192000, 77);
        // Pixel 10 has only blue lit, at 1, so it must be copied whole: its zero red and green
        // replace the 77s. Pixel 11 is pure black and leaves the 77s alone.
        setpixel(spr, 64000, 10, 0, 0, 1);
        putscreen32clip0(spr.data(), dest.data());
        EXPECT_EQ(dest[10], 0);
        EXPECT_EQ(dest[64010], 0);
        EXPECT_EQ(dest[128010], 1);
        EXPECT_EQ(dest[11], 77);
        EXPECT_EQ(dest[128011], 77);

        // Every pixel against the plain rule, black pixels scattered among coloured
        // ones and one channel alone lit.
        uint32_t seed = 3;
        // The high half is used because the low bits of such a generator repeat quickly; the seed
        // restarts for each path, so all get the same data.
        auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
        for (int i = 0; i < 64000; ++i) {
            const unsigned kind = next() % 4;
            const int v = static_cast<int>(next() % 255) + 1;
            setpixel(spr, 64000, i, kind == 1 ? v : 0, kind == 2 ? v : 0, kind == 3 ? v : 0);
            // Kind 0 starts black and about half of those turn grey, leaving roughly one pixel in
            // eight black.
            if (kind == 0 && next() % 2) setpixel(spr, 64000, i, v, v, v);
        }
        for (auto& b : dest) b = static_cast<unsigned char>(next());
        frame want = dest;
        for (int i = 0; i < 64000; ++i)
            if (spr[i] + spr[64000 + i] + spr[128000 + i] != 0)
                for (int p = 0; p < 3; ++p) want[p * 64000 + i] = spr[p * 64000 + i];
        putscreen32clip0(spr.data(), dest.data());
        EXPECT_EQ(dest, want);
    }
    // The selection outlives this test, so the default is put back.
    putscreen32clip0_path_select(paths.back());
}

TEST(Pixels, SpriteAddSaturatesAndSkipsBlack) {
    calcsincos();   // mul320
    const int w = 3, h = 2, plane = w * h;
    frame spr(3 * plane, 0), dest(192000, 200);
    setpixel(spr, plane, 0, 100, 10, 55);   // (0,0)
    setpixel(spr, plane, 4, 1, 0, 0);       // (1,1)
    putsprite32add(5, 7, w, h, spr.data(), dest.data());
    // o is 2245. Red 200 + 100 stops at 255, green gives 210, and blue 200 + 55 reaches 255
    // exactly.
    const int o = 320 * 7 + 5;
    EXPECT_EQ(dest[o], 255);
    EXPECT_EQ(dest[64000 + o], 210);
    EXPECT_EQ(dest[128000 + o], 255);
    EXPECT_EQ(dest[o + 1], 200);                 // black sprite pixel
    EXPECT_EQ(dest[o + 320 + 1], 201);           // next frame row, same column
    EXPECT_EQ(dest[64000 + o + 320 + 1], 200);
    EXPECT_EQ(dest[o + 3], 200);                 // right of the sprite
}

TEST(Pixels, Flash) {
    // The sum is held to 0..255 at both ends: 50 on 230 gives 255, -20 on 10 gives 0.
    struct { int amount, before, after; } cases[] = {{50, 230, 255}, {50, 10, 60}, {100, 200, 255}, {100, 100, 200},
                                                     {0, 17, 17}, {-20, 10, 0}};
    for (const auto& c : cases) {
        frame f(192000, static_cast<unsigned char>(c.before));
        flash(c.amount, f.data());
        EXPECT_EQ(f[0], c.after) << c.amount << " on " << c.before;
        EXPECT_EQ(f[64000 + 5], c.after);
        EXPECT_EQ(f[191999], c.after);
    }
}
