// Metaballs: ball table, motion, field accumulation and the texture pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fx/metaballs.h"
#include "main/preload.h"
#include "main/random.h"
#include "main/shared_tables.h"
#include "video/frames.h"

namespace {

// A ball with a map whose row j, column k holds k + 1 (row 0) or j (other rows).
void addball(int x, int y, unsigned char fill = 0) {
    metaball& b = blobs[nblobs++];
    b.x = x, b.y = y, b.dx = 0, b.dy = 0;
    b.map = static_cast<unsigned char*>(std::malloc(192 * 192));
    for (int j = 0; j < 192; ++j)
        for (int k = 0; k < 192; ++k)
            b.map[j * 192 + k] = fill ? fill : static_cast<unsigned char>(j == 0 ? k + 1 : j);
}

class Metaballs : public ::testing::Test {
protected:
    std::vector<unsigned char> field = std::vector<unsigned char>(64000, 0);
    std::vector<unsigned char> frame = std::vector<unsigned char>(192000, 99);
    std::vector<unsigned char> texture = std::vector<unsigned char>(49152);
    void SetUp() override {
        calcsincos();
        for (int i = 0; i < 49152; ++i) texture[i] = static_cast<unsigned char>((i * 13 + i / 16384) % 256);
        vesabuffer = frame.data();
    }
    void TearDown() override { clearballs(); }
    unsigned char tex(int plane, int u, int v) const { return texture[plane * 16384 + 128 * v + u]; }
};

}  // namespace

TEST_F(Metaballs, FlatFieldShowsTheMirroredTiledTexture) {
    fx::_env(texture.data(), field.data());
    for (int row : {0, 1, 127, 128, 198})
        for (int col : {0, 5, 127, 128, 319})
            for (int p = 0; p < 3; ++p)
                EXPECT_EQ(frame[p * 64000 + 320 * row + col], tex(p, 127 - col % 128, 127 - row % 128))
                    << row << "," << col;
    for (int col = 0; col < 320; ++col) EXPECT_EQ(frame[320 * 199 + col], 99);   // never written
}

TEST_F(Metaballs, FullFieldBelowKeepsTheBackground) {
    field[320 * 11 + 20] = 254;
    field[320 * 11 + 21] = 255;
    fx::_env(texture.data(), field.data());
    EXPECT_NE(frame[320 * 10 + 20], 99);
    EXPECT_EQ(frame[320 * 10 + 21], 99);
    EXPECT_EQ(frame[64000 + 320 * 10 + 21], 99);
    // The slope bends the texture: the field falls from 254 below to 0 above.
    const int u = (2 * (0 - 0) - 21) & 127, v = (2 * (0 - 254) - 11) & 127;
    EXPECT_EQ(frame[320 * 10 + 20], tex(0, u, v));
}

TEST_F(Metaballs, BackgroundClearsRowsZeroAnd199) {
    tables();
    std::vector<unsigned char> logo(64000, 255);
    envlogo = logo.data();
    fx::plasmalogo(396, -298, 99);
    for (int p = 0; p < 3; ++p) {
        for (int col = 0; col < 320; ++col) {
            EXPECT_EQ(frame[p * 64000 + col], 0);
            EXPECT_EQ(frame[p * 64000 + 320 * 199 + col], 0);
        }
        EXPECT_EQ(frame[p * 64000 + 320 * 100 + 7], 255);   // the bright logo saturates to white
    }
    envlogo = nullptr;
}

TEST_F(Metaballs, BallAtTheLeftEdgeWrapsIntoTheRowAbove) {
    addball(0, 100);
    domballs(field.data());
    // Map row 0 starts at row 4, column -96: its first 96 bytes land at the end of row 3.
    EXPECT_EQ(field[320 * 3 + 224], 1);
    EXPECT_EQ(field[320 * 3 + 319], 96);
    EXPECT_EQ(field[320 * 4 + 0], 97);
    EXPECT_EQ(field[320 * 4 + 95], 192);
    EXPECT_EQ(field[320 * 4 + 224], 1);   // map row 1 from column 224 of row 4
    EXPECT_EQ(field[320 * 4 + 96], 0);
    EXPECT_EQ(field[320 * 3 + 223], 0);
}

TEST_F(Metaballs, BallsNearTheTopAndBottomStayInsideTheField) {
    addball(10, 10);    // starts with map row 86 at field row 0, column -86: clipped
    addball(319, 199);  // map row 96 is the last that starts inside; its end is clipped
    addball(0, 0);
    domballs(field.data());
    EXPECT_EQ(field[0], 86 + 96);   // ball (10, 10) map row 86 col 86, ball (0,0) map row 96 col 96
    EXPECT_EQ(field[320 * 199 + 223], 96);
    EXPECT_EQ(field[320 * 199 + 319], 96);
}

TEST_F(Metaballs, OverlapSaturates) {
    addball(160, 100, 200);
    addball(160, 100, 200);
    domballs(field.data());
    EXPECT_EQ(field[320 * 100 + 160], 255);
}

TEST_F(Metaballs, MotionBouncesAtTheEdges) {
    struct { int x, y, dx, dy, ex, ey, edx, edy; } cases[] = {
        {318, 50, 3, 0, 319, 50, -3, 0},
        {50, 198, 0, 3, 50, 199, 0, -3},
        {1, 2, -4, -4, 0, 0, 4, 4},
        {100, 100, 2, -1, 102, 99, 2, -1},
    };
    for (const auto& c : cases) {
        addball(c.x, c.y, 1);
        blobs[0].dx = c.dx, blobs[0].dy = c.dy;
        updmballs();
        EXPECT_EQ(blobs[0].x, c.ex);
        EXPECT_EQ(blobs[0].y, c.ey);
        EXPECT_EQ(blobs[0].dx, c.edx);
        EXPECT_EQ(blobs[0].dy, c.edy);
        clearballs();
    }
}

TEST_F(Metaballs, RemovalLimits) {
    for (int n = 0; n < 25; ++n) addball(n, n, 1);
    for (int q : {0, -1, 21, 26}) {
        togliball(q);
        EXPECT_EQ(nblobs, 25) << q;
    }
    togliball(20);
    EXPECT_EQ(nblobs, 24);
    EXPECT_EQ(blobs[19].x, 20);
    togliball(1);
    EXPECT_EQ(nblobs, 23);
    EXPECT_EQ(blobs[0].x, 1);
}

TEST_F(Metaballs, NewBallsStopWhenTheTableIsFull) {
    mballadd(10);
    const metaball& b = blobs[0];
    EXPECT_EQ(b.map[96 * 192 + 96], 255);
    EXPECT_EQ(b.map[0], 0);
    EXPECT_GE(b.x, 0);
    EXPECT_LE(b.x, 318);
    EXPECT_GE(b.dx, -4);
    EXPECT_LE(b.dx, 3);
    while (nblobs < max_blobs) mballadd(30);
    mballadd(30);
    EXPECT_EQ(nblobs, max_blobs);
    domballs(field.data());
    updmballs();
}

// The background pixel by pixel as its formulas read, against the table-walking version.
TEST_F(Metaballs, BackgroundMatchesItsFormulas) {
    tables();
    std::vector<unsigned char> logo(64000);
    for (int i = 0; i < 64000; ++i) logo[i] = static_cast<unsigned char>(i * 31 % 97);
    envlogo = logo.data();
    for (int phase : {1, 57, 300}) {
        const int i1 = 400 - 4 * phase, j1 = -300 + 2 * phase, k1 = 100 - phase;
        fx::plasmalogo(i1, j1, k1);
        for (int Y = 1; Y <= 198; ++Y) {
            const int y = 199 - Y;
            const int i2 = stab1[(j1 + y) & 511], j2 = stab1[(i1 + y) & 511], k2 = stab2[(k1 + y + 320) & 511];
            for (int X = 0; X < 320; ++X) {
                const int x = 319 - X;
                const int c0 = (stab3[(j2 + y) & 511] + stab1[(k2 + x) & 511]) >> 2;
                const int c1 = (stab1[(k2 + y) & 511] + stab2[(2 * x - y - i2) & 511]) >> 2;
                const int c2 = (stab2[(2 * y - x + i2) & 511] + stab3[(j2 + x) & 511]) >> 2;
                const int o = 320 * Y + X, e = logo[o];
                const int want[3] = {c0 + e + c1, c1 + e + c2, c2 + e + c0};
                for (int p = 0; p < 3; ++p)
                    ASSERT_EQ(frame[p * 64000 + o], static_cast<unsigned char>(want[p] > 255 ? 255 : want[p]))
                        << "phase " << phase << " at " << X << "," << Y << " plane " << p;
            }
        }
    }
    envlogo = nullptr;
}

// A new ball draws x, y, dx, dy in that order, each from its own call.
TEST_F(Metaballs, NewBallTakesItsRandomNumbersInOrder) {
    demo_srand(12345);
    const int r[4] = {demo_rand(), demo_rand(), demo_rand(), demo_rand()};
    demo_srand(12345);
    mballadd(10);
    ASSERT_EQ(nblobs, 1);
    EXPECT_EQ(blobs[0].x, r[0] % 319);
    EXPECT_EQ(blobs[0].y, r[1] % 199);
    EXPECT_EQ(blobs[0].dx, r[2] % 8 - 4);
    EXPECT_EQ(blobs[0].dy, r[3] % 8 - 4);
    // The map: 16 * 10 * 10 / D, squared, held at 255 (D = 4^2 + 1 gives 8858 -> 255,
    // D = 40^2 + 1 gives 0.999... -> 0, D = 30^2 + 1 gives 3.15... -> 3).
    struct { int j, i, want; } cases[] = {{96, 100, 255}, {96, 136, 0}, {126, 96, 3}, {96, 96, 255}};
    for (const auto& c : cases) EXPECT_EQ(blobs[0].map[c.j * 192 + c.i], c.want) << c.j << "," << c.i;
    // Every byte of the maps of both sizes the show uses, as the formula gives it.
    mballadd(30);
    for (int n = 0; n < 2; ++n) {
        const double dd = 16 * (n ? 30 : 10) * (n ? 30 : 10);
        for (int j = 0; j < 192; ++j)
            for (int i = 0; i < 192; ++i) {
                const double q = dd / ((j - 96) * (j - 96) + (i - 96) * (i - 96) + 1);
                const int want = q * q >= 255.0 ? 255 : static_cast<int>(q * q);
                ASSERT_EQ(blobs[n].map[j * 192 + i], want) << "ball " << n << " at " << j << "," << i;
            }
    }
}

// Every stamp path gives the plain loop's bytes. The balls sit at and near the corners
// and edges, so that rows clip at the field's first and last byte with every length
// left over from the 16- and 32-byte steps, and over the middle; maps and field hold
// mostly bytes near 0 and 255, so the sums saturate and stay clear of it.
TEST_F(Metaballs, EveryStampPathGivesThePlainBytes) {
    const std::vector<const char*> paths = domballs_paths();
    ASSERT_FALSE(paths.empty());
    EXPECT_STREQ(paths.front(), "plain");
    EXPECT_STREQ(domballs_path_current(), paths.back());   // the best path is the default
    EXPECT_FALSE(domballs_path_select("no-such-path"));
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        const unsigned r = (seed >> 8) & 7;
        return static_cast<unsigned char>(r < 3 ? (seed >> 12) & 7 : r < 6 ? 255 - ((seed >> 12) & 7) : seed >> 16);
    };
    std::vector<std::pair<int, int>> places;
    for (int x : {0, 1, 7, 16, 31, 95, 96, 97, 160, 223, 224, 225, 288, 303, 318, 319})
        for (int y : {0, 1, 3, 95, 96, 97, 100, 102, 103, 104, 196, 198, 199}) places.emplace_back(x, y);
    std::vector<unsigned char> start(64000);
    for (auto& v : start) v = next();
    for (std::size_t first = 0; first < places.size(); first += 40) {
        clearballs();
        for (std::size_t i = first; i < places.size() && i < first + 40; ++i) {
            addball(places[i].first, places[i].second, 1);
            for (int k = 0; k < 192 * 192; ++k) blobs[nblobs - 1].map[k] = next() >> (k % 3);
        }
        for (const char* path : paths) {
            if (std::string(path) == "plain") continue;
            std::vector<unsigned char> want = start, got = start;
            ASSERT_TRUE(domballs_path_select("plain"));
            domballs(want.data());
            ASSERT_TRUE(domballs_path_select(path));
            domballs(got.data());
            if (got != want) {
                const auto at = std::mismatch(got.begin(), got.end(), want.begin());
                FAIL() << path << " balls from " << first << " at " << (at.first - got.begin()) << ": "
                       << int(*at.first) << " not " << int(*at.second);
            }
        }
    }
    domballs_path_select(paths.back());
}

// Every texture pass path gives the plain loop's bytes, row 199 untouched included:
// fields of random slopes, of bytes near 0 and 255 so the slopes wrap both ways, with
// stretches at 255 (whole 16-pixel steps kept, and steps kept in part) and a flat field,
// over a frame whose old bytes must survive where the field below is full.
TEST_F(Metaballs, EveryTexturePathGivesThePlainBytes) {
    const std::vector<const char*> paths = fx::env_paths();
    ASSERT_FALSE(paths.empty());
    EXPECT_STREQ(paths.front(), "plain");
    EXPECT_STREQ(fx::env_path_current(), paths.back());
    EXPECT_FALSE(fx::env_path_select("no-such-path"));
    uint32_t seed = 11;
    auto rnd = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    std::vector<unsigned char> start(192000);
    for (auto& v : start) v = static_cast<unsigned char>(rnd());
    for (int kind = 0; kind < 4; ++kind) {
        for (int i = 0; i < 64000; ++i) {
            const unsigned r = rnd();
            const bool full = kind == 1 ? (i / 40) % 3 == 0 : kind == 2 ? (i / 7) % 2 == 0 : false;
            field[i] = kind == 3 ? 0
                       : full    ? 255
                       : (r & 3) == 0 ? static_cast<unsigned char>(r >> 8) : (r & 3) == 1 ? (r >> 8) & 3
                                                                                            : 255 - ((r >> 8) & 3);
        }
        for (const char* path : paths) {
            if (std::string(path) == "plain") continue;
            std::vector<unsigned char> want = start, got = start;
            ASSERT_TRUE(fx::env_path_select("plain"));
            vesabuffer = want.data();
            fx::_env(texture.data(), field.data());
            ASSERT_TRUE(fx::env_path_select(path));
            vesabuffer = got.data();
            fx::_env(texture.data(), field.data());
            vesabuffer = frame.data();
            if (got != want) {
                const auto at = std::mismatch(got.begin(), got.end(), want.begin());
                FAIL() << path << " field " << kind << " at " << (at.first - got.begin()) << ": " << int(*at.first)
                       << " not " << int(*at.second);
            }
        }
    }
    fx::env_path_select(paths.back());
}

// Every plasma path gives the plain loop's bytes: over phases whose table runs start
// at every parity and wrap, with a logo of bytes near 0 and 255 (both ends of the
// clamp), with tables lowered so that most sums fall below 0 and keep their low bits,
// and with a table value too wide for 16 bits, which the narrow path must not take.
TEST_F(Metaballs, EveryPlasmaPathGivesThePlainBytes) {
    const std::vector<const char*> paths = fx::plasmalogo_paths();
    ASSERT_FALSE(paths.empty());
    EXPECT_STREQ(paths.front(), "plain");
    EXPECT_STREQ(fx::plasmalogo_path_current(), paths.back());
    EXPECT_FALSE(fx::plasmalogo_path_select("no-such-path"));
    std::vector<unsigned char> logo(64000);
    for (int i = 0; i < 64000; ++i)
        logo[i] = static_cast<unsigned char>(i % 3 == 0 ? 255 - i % 7 : i % 3 == 1 ? i % 5 : i * 31 % 97);
    envlogo = logo.data();
    for (int wide = 0; wide < 4; ++wide) {
        tables();
        if (wide == 1) stab3[200] = 40000;     // a wide value in a row's run
        if (wide == 2) stab2[17] = -1000000;   // and far below 0
        if (wide == 3)                         // narrow, but most sums below 0
            for (int& v : stab2) v -= 700;
        bool negative = false;
        for (int v : stab2) negative = negative || v < 0;
        EXPECT_TRUE(negative);
        for (int phase = 0; phase < 140; phase += wide ? 13 : 1) {
            const int i1 = 400 - 4 * phase, j1 = -300 + 2 * phase, k1 = 100 - phase;
            for (const char* path : paths) {
                if (std::string(path) == "plain") continue;
                std::vector<unsigned char> want(192000, 7), got(192000, 7);
                ASSERT_TRUE(fx::plasmalogo_path_select("plain"));
                vesabuffer = want.data();
                fx::plasmalogo(i1, j1, k1);
                ASSERT_TRUE(fx::plasmalogo_path_select(path));
                vesabuffer = got.data();
                fx::plasmalogo(i1, j1, k1);
                vesabuffer = frame.data();
                if (got != want) {
                    const auto at = std::mismatch(got.begin(), got.end(), want.begin());
                    FAIL() << path << " tables " << wide << " phase " << phase << " at " << (at.first - got.begin())
                           << ": " << int(*at.first) << " not " << int(*at.second);
                }
            }
        }
    }
    tables();
    envlogo = nullptr;
    fx::plasmalogo_path_select(paths.back());
}
