// The shared tables and the sprite blur, against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "main/preload.h"
#include "main/shared_tables.h"

TEST(Tables, PlasmaTablesAtTheirKnownPoints) {
    tables();
    EXPECT_EQ(stab1[0], 384);
    EXPECT_EQ(stab2[0], 256);
    EXPECT_EQ(stab2[320], -53);
    EXPECT_EQ(stab3[0], 256);
    EXPECT_EQ(stab3[256], 0);
    // The bounds are inclusive, and the points above touch some of them: stab1[0] is its maximum,
    // stab2[320] its minimum, and stab3 reaches both ends.
    for (int i = 0; i < 512; ++i) {
        EXPECT_GE(stab1[i], 98);
        EXPECT_LE(stab1[i], 384);
        EXPECT_GE(stab2[i], -53);
        EXPECT_LE(stab2[i], 309);
        EXPECT_GE(stab3[i], 0);
        EXPECT_LE(stab3[i], 256);
    }
}

TEST(Tables, TrigTablesUseTheShortPi) {
    calcsincos();
    EXPECT_NE(sint[1024], 0.0);
    // Entry 1024 is half a turn. With pi cut to 3.141592 the angle falls about 6.5e-7 short, and
    // the sine of such an angle is that same shortfall; a full double pi would leave only about
    // 1e-16.
    EXPECT_NEAR(sint[1024], 6.5e-7, 1e-8);
    EXPECT_EQ(cost[0], 1.0);
    EXPECT_EQ(mul320[199], 63680u);
    for (int m : morphs) EXPECT_EQ(m, 40);
}

TEST(Tables, LightSpot) {
    // At these points the light is 128 minus the distance from the centre: 64 columns away leaves
    // 64. The corner is about 181 away, so it is held at 0.
    calclmap();
    EXPECT_EQ(lmap[256 * 128 + 128], 128);
    EXPECT_EQ(lmap[256 * 128 + 192], 64);
    EXPECT_EQ(lmap[256 * 128 + 129], 127);
    EXPECT_EQ(lmap[0], 0);
}

TEST(Tables, TunnelMaps) {
    std::vector<int> m(64000), m1(65536);
    calcmap(m.data());
    calcmap1(m1.data());
    EXPECT_EQ(m[320 * 100 + 160], -32287);
    EXPECT_EQ(m1[256 * 128 + 128], 1310944);
    // The angle byte: upper half adds 64, lower half 192, so the angle runs 0..255
    // around the centre (64 straight up, 192 straight down).
    EXPECT_EQ(m[320 * 0 + 160] & 255, (64 + static_cast<int>(std::atan(0.5 / -99.5) * 40.743673908005874)) & 255);
    // Here atan(-0.5 / 99.5) * 40.74 is about -0.2, which the integer cast truncates to 0, leaving
    // the bare 192. Rounding down would give 191.
    EXPECT_EQ(m[320 * 199 + 159] & 255, 192);
}

TEST(Sprites, BlurOfAWhiteSprite) {
    const int w = 7;
    const int plane = w * 48;
    std::vector<unsigned char> l29(3 * plane, 255), l28(3 * plane, 0), l27(3 * plane, 0);
    blurlevel(l29.data(), l28.data(), w);
    blurlevel(l28.data(), l27.data(), w);
    for (int p = 0; p < 3; ++p) {
        const unsigned char* a = l28.data() + p * plane;
        const unsigned char* b = l27.data() + p * plane;
        for (int x = 0; x < w; ++x) {
            EXPECT_EQ(a[x], 0);
            EXPECT_EQ(a[47 * w + x], 0);
            for (int y = 1; y <= 46; ++y) EXPECT_EQ(a[y * w + x], 255);
            // The values fit an average of a pixel and its four neighbours. Row 1 has the zero row
            // above it, so 4 * 255 / 5 = 204. At column 0 the left neighbour in memory is the end
            // of row 0, also zero, giving 3 * 255 / 5 = 153. Row 46 mirrors this at its last
            // column.
            EXPECT_EQ(b[w + x], x == 0 ? 153 : 204) << "row 1 col " << x;
            EXPECT_EQ(b[46 * w + x], x == w - 1 ? 153 : 204) << "row 46 col " << x;
            EXPECT_EQ(b[20 * w + x], 255);
            EXPECT_EQ(b[x], 0);
        }
    }
}
