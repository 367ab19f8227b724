// Voxel landscape: bilinear sampling, the height plasma, and slices drawn on flat,
// prepared maps where every row a point projects to is known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "effect_frame.h"
#include "fx/voxel.h"
#include "main/preload.h"
#include "main/shared_tables.h"

namespace {

struct Voxel : ::testing::Test {
    effect_frame f;
    std::vector<unsigned char> h = std::vector<unsigned char>(65793, 100);
    std::vector<unsigned char> c = std::vector<unsigned char>(197379, 0);
    void SetUp() override {
        calcsincos();
        hmap = h.data();
        cmap = c.data();
        for (voxbuf& col : sux) col = {199, -1, 0, 0};
    }
    void TearDown() override { hmap = cmap = nullptr; }
    void colour(int r, int g, int b) {
        std::fill(c.begin(), c.begin() + 65536, static_cast<unsigned char>(r));
        std::fill(c.begin() + 65536, c.begin() + 131072, static_cast<unsigned char>(g));
        std::fill(c.begin() + 131072, c.end(), static_cast<unsigned char>(b));
        voxelguardrows();
    }
    // Rows of column x with any colour.
    std::vector<int> drawn(int x) {
        std::vector<int> rows;
        for (int y = 0; y < 200; ++y)
            if (f.red(x, y) || f.green(x, y) || f.blue(x, y)) rows.push_back(y);
        return rows;
    }
};

TEST_F(Voxel, BilinearUsesPlainOffsetsForItsNeighbours) {
    std::vector<unsigned char> p(65793, 0);
    p[0] = 0;
    p[1] = 255;
    p[256] = 100;
    p[257] = 100;
    // Half way across and a quarter down: top 32640, bottom 25600.
    EXPECT_EQ(bilinear(p.data(), 0x8000, 0x4000), 256 * 32640 + (25600 - 32640) * 64);
    // Column 255's right neighbour is column 0 of the next row.
    p[255] = 10;
    p[511] = 30;
    EXPECT_EQ(bilinear(p.data(), 255 << 16 | 0x8000, 0) >> 16, (256 * 10 + (p[256] - 10) * 128) >> 8);
    // Row 255's lower neighbour is the guard row after the plane; coordinates wrap.
    p[65280] = 0;
    p[65536] = 200;
    EXPECT_EQ(bilinear(p.data(), 0, 255 << 16 | 0x8000) >> 16, 100);
    EXPECT_EQ(bilinear(p.data(), 256 << 16, -(1 << 16) | 0x8000), bilinear(p.data(), 0, 255 << 16 | 0x8000));
}

TEST_F(Voxel, TablesAndColourMapGuardRows) {
    fx::_tables();
    EXPECT_EQ(stab1[0], 382);
    EXPECT_EQ(stab2[0], 255);
    EXPECT_EQ(stab2[128], 1);   // half a turn: 128 - 126.9999..., truncated
    for (int x = 0; x < 256; ++x) {
        c[65280 + x] = 11;
        c[65536 + x] = 12;
        c[65536 + 65280 + x] = 22;
        c[131072 + x] = 23;
        c[131072 + 65280 + x] = static_cast<unsigned char>(x);
    }
    voxelguardrows();
    // Row 255 is its own lower neighbour in every plane, and the column-255 corner
    // reads the guard row's first byte again.
    EXPECT_EQ(bilinear(colourplanes[0], 7 << 16, 255 << 16 | 0xff00) >> 16, 11);
    EXPECT_EQ(bilinear(colourplanes[1], 7 << 16, 255 << 16 | 0xff00) >> 16, 22);
    EXPECT_EQ(bilinear(colourplanes[2], 7 << 16, 255 << 16 | 0xff00) >> 16, 7);
    EXPECT_EQ(colourplanes[2][65792], 0);
    // Row 0 of the green and blue planes keeps its own colours; cmap is not touched.
    EXPECT_EQ(colourplanes[1][9], 12);
    EXPECT_EQ(colourplanes[2][9], 23);
    EXPECT_EQ(c[65536 + 9], 12);
    EXPECT_EQ(c[131072 + 9], 23);
    EXPECT_EQ(c[196608], 0);
}

TEST_F(Voxel, HeightPlasmaIsClampedReversedAndGuarded) {
    h[0] = 77;
    // Flat tables on both sides of the widest ones whose four terms sum in 16 bits.
    for (const auto& [v1, v2] : {std::pair{-60, -60}, std::pair{300, 300}, std::pair{8191, 8191},
                                 std::pair{-8192, -8192}, std::pair{8192, 8192}, std::pair{-8193, -8192},
                                 std::pair{-8192, -8193}, std::pair{40000, 40000}, std::pair{-40000, -40000}}) {
        for (int k = 0; k < 512; ++k) {
            stab1[k] = v1;
            stab2[k] = v2;
        }
        dotexture(0, 0);
        for (int k = 1; k < 65793; ++k) ASSERT_EQ(h[k], v1 > 0 ? 245 : 10) << v1 << "," << v2 << " at " << k;
    }
    EXPECT_EQ(h[0], 77);   // never written

    fx::_tables();
    dotexture(399, -199);
    // (x, y) = (3, 2) lands at 65536 - 515.
    const int q = stab2[(399 + 2) & 511], p = stab2[(-199 + 2) & 511], r = stab1[2], w = stab2[(r + 2) & 511];
    int v = (stab2[(4 - 3 + q) & 511] + stab1[(r + 3) & 511] + stab1[(6 - 2 + p) & 511] + w) >> 2;
    v = v < 10 ? 10 : v > 245 ? 245 : v;
    EXPECT_EQ(h[65536 - 515], v);
    for (int x = 0; x < 256; ++x) ASSERT_EQ(h[65536 + x], h[65280 + x]);
    EXPECT_EQ(h[65792], h[65536]);
    for (int k = 1; k < 65793; ++k) ASSERT_TRUE(h[k] >= 10 && h[k] <= 245);
}

// The plasma as the formula reads, pixel by pixel, against the one the effect draws
// from its unrolled table copies: noise tables (every entry different, both clamps
// reached) of the show's range, of the widest range summed in 16 bits, of a wider one,
// and of the show's range with one entry of each table far outside 16 bits; phases of
// both parities, negative and past the table's end.
TEST_F(Voxel, HeightPlasmaIsThePlainLoop) {
    uint32_t seed = 9;
    struct range {
        int low, span;
        int* spike;   // one entry far outside 16 bits, or none
    };
    for (const auto& [low, span, spike] : {range{-200, 800, nullptr}, range{-8192, 16384, nullptr},
                                           range{-30000, 60000, nullptr}, range{-200, 800, stab1},
                                           range{-200, 800, stab2 + 511}})
    for (const auto& [i1, j1] : {std::pair{0, 0}, std::pair{399, -199}, std::pair{-1, 512}, std::pair{511, -513},
                                 std::pair{1000001, -77777}}) {
        for (int k = 0; k < 512; ++k) {
            stab1[k] = static_cast<int>((seed = seed * 1103515245u + 12345u) >> 8) % span + low;
            stab2[k] = static_cast<int>((seed = seed * 1103515245u + 12345u) >> 8) % span + low;
        }
        if (spike) *spike = -40000;
        std::vector<unsigned char> want(65793, 0);
        for (int y = 0; y < 256; ++y) {
            const int p = stab2[(j1 + y) & 511], q = stab2[(i1 + y) & 511], r = stab1[y], w = stab2[(r + y) & 511];
            for (int x = 0; x < 256; ++x) {
                int v = (stab2[(2 * y - x + q) & 511] + stab1[(r + x) & 511] + stab1[(2 * x - y + p) & 511] + w) >> 2;
                want[65536 - (256 * y + x)] = static_cast<unsigned char>(v > 245 ? 245 : v < 10 ? 10 : v);
            }
        }
        for (int x = 0; x < 256; ++x) want[65536 + x] = want[65280 + x];
        want[65792] = want[65536];
        h[0] = want[0] = 0;
        dotexture(i1, j1);
        ASSERT_EQ(h, want) << low << ": " << i1 << "," << j1;
        EXPECT_GT(std::count(h.begin() + 1, h.end(), 10), 0);
        EXPECT_GT(std::count(h.begin() + 1, h.end(), 245), 0);
    }
}

// One slice as the formulas read, one row a step, into its own frame and columns.
void plain_slice(unsigned char* frame, voxbuf* cols, int x0, int y0, int x1, int y1, int hy, int s) {
    const int dx = static_cast<int32_t>(static_cast<uint32_t>(x1) - static_cast<uint32_t>(x0)) / 320;
    const int dy = static_cast<int32_t>(static_cast<uint32_t>(y1) - static_cast<uint32_t>(y0)) / 320;
    uint32_t px = static_cast<uint32_t>(x1), py = static_cast<uint32_t>(y1);
    for (int c = 319; c >= 0; --c, px -= static_cast<uint32_t>(dx), py -= static_cast<uint32_t>(dy)) {
        voxbuf& col = cols[c];
        const int x = static_cast<int>(px), y = static_cast<int>(py);
        const int64_t d = ((static_cast<int64_t>((bilinear(hmap, x, y) >> 16) - hy) * s) >> 11) + 128;
        if (d < col.y && d > 0) {
            const int now[3] = {bilinear(colourplanes[0], x, y), bilinear(colourplanes[1], x, y),
                                bilinear(colourplanes[2], x, y)};
            int start[3] = {col.r, col.g, col.b};
            if (col.r == -1) {
                std::copy(now, now + 3, start);
            } else if (col.r < 0) {
                const int k = -col.r, hx = (k & 255) << 16 | col.g << 8, hy2 = (k >> 8) << 16 | col.b << 8;
                for (int p = 0; p < 3; ++p) start[p] = bilinear(colourplanes[p], hx, hy2);
            }
            const int rows = col.y - static_cast<int>(d);
            for (int p = 0; p < 3; ++p) {
                const int step = (now[p] - start[p]) / rows;
                for (int row = col.y; row > d; --row, start[p] += step)
                    frame[p * 64000 + 320 * row + c] = static_cast<unsigned char>(start[p] >> 16);
            }
            col = {static_cast<int>(d), start[0], start[1], start[2]};
        } else {
            col = {col.y, -static_cast<int>(256 * ((py >> 16) & 255) + ((px >> 16) & 255)),
                   static_cast<int>((px >> 8) & 255), static_cast<int>((py >> 8) & 255)};
        }
    }
}

// The slices the effect draws against the plain ones over many frames of the real
// plasma and a noisy colour map: spans of every length, odd and even, start and end
// on every row and column, after hidden stretches and on fresh columns.
TEST_F(Voxel, SlicesAreThePlainRowByRowFill) {
    uint32_t seed = 4;
    for (unsigned char& b : c) b = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 16);
    voxelguardrows();
    fx::_tables();
    const std::vector<const char*> paths = dovoxel1_paths();
    ASSERT_FALSE(paths.empty());
    EXPECT_STREQ(paths.front(), "plain");
    EXPECT_STREQ(dovoxel1_path_current(), paths.back());   // the best path is the default
    EXPECT_FALSE(dovoxel1_path_select("no-such-path"));
    for (const char* path : paths) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(dovoxel1_path_select(path));
    std::fill(f.frame(), f.frame() + 192000, 0);
    std::vector<unsigned char> want(192000, 0);
    voxbuf cols[320];
    int lengths[2] = {0, 0};
    for (int frame = 0; frame < 60; ++frame) {
        dotexture(399 - frame, -199 + frame);
        h[0] = hmap_origin_height;
        const int x0 = frame * 14481 * 7, y0 = frame * 14481 * 7;
        const int hy = (bilinear(hmap, x0, y0) >> 16) - 32;
        for (int x = 0; x < 320; ++x) sux[x] = cols[x] = {199, -1, 0, 0};
        for (int d = 0; d <= 6553599; d = d + 262144 + (d >> 16)) {
            const int xa = x0 + static_cast<int>(d * std::cos(-0.7853)), ya = y0 + static_cast<int>(d * std::sin(-0.7853));
            const int xb = x0 + static_cast<int>(d * std::cos(0.7853)), yb = y0 + static_cast<int>(d * std::sin(0.7853));
            const voxbuf before = cols[100];
            dovoxel1(xa, ya, xb, yb, hy, 1677721600 / (d + 1));
            plain_slice(want.data(), cols, xa, ya, xb, yb, hy, 1677721600 / (d + 1));
            if (cols[100].y < before.y) ++lengths[(before.y - cols[100].y) & 1];
            for (int x = 0; x < 320; ++x) {
                ASSERT_EQ(sux[x].y, cols[x].y) << frame << " " << d << " " << x;
                ASSERT_EQ(sux[x].r, cols[x].r) << frame << " " << d << " " << x;
                ASSERT_EQ(sux[x].g, cols[x].g) << frame << " " << d << " " << x;
                ASSERT_EQ(sux[x].b, cols[x].b) << frame << " " << d << " " << x;
            }
        }
        ASSERT_TRUE(std::equal(want.begin(), want.end(), f.frame())) << frame;
    }
    EXPECT_GT(lengths[0], 0);
    EXPECT_GT(lengths[1], 0);
    }
    dovoxel1_path_select(paths.back());
}

// Every path against the plain slice from column states of every kind side by side
// (no colour yet, hidden-point markers at texels 0, 1, 65535 and between, stored
// colours, near and far from the map's, tops from row 2 to 199), over a frame of noise that must stay where no span
// goes: rows equal to a column's top, one row above it, at and below row 0, down to
// row 1; sample points on the maps' last texel and fractions, slices running either
// way and across the coordinate wrap, and perspective factors too large for 32 bits.
TEST_F(Voxel, EveryPathGivesThePlainSliceFromAnyColumnState) {
    uint32_t seed = 17;
    const auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (unsigned char& b : c) b = static_cast<unsigned char>(next());
    for (unsigned char& b : h) b = static_cast<unsigned char>(next());
    voxelguardrows();
    struct slice {
        int x0, y0, x1, y1, hy, s;
    };
    const int last = static_cast<int>(0xffffffffu);   // texel 255, fractions 255
    std::vector<slice> slices = {
        {0, 0, 0, 0, 100, 2048},          {last, last, last, last, 60, 2048},
        {last, 0, last - 320 * 3000, 7 << 16, 150, 1500},
        {0x7fff0000, -0x7fff0000, -0x7fff0000, 0x7fff0000, 130, 4000},   // across the wrap
        {0, 0, 1 << 24, -(1 << 24), 0, 6400}, {5, 5, 5, 5, 100, 1677721600},  // beyond 32 bits
        {0, 0, 320 << 16, 0, -200, 3000000},  {0, 0, 320 << 16, 0, 255, 8000000}};
    // Factors whose products with ground 200 high (texel 3, 3) are just past 2^32:
    // kept to 32 bits they would put the point in sight.
    for (const int k : {771, 772, 1027, 1028}) h[k] = 200;
    for (const int hy : {-50, 0, 20, 100})
        slices.push_back({3 << 16, 3 << 16, 3 << 16, 3 << 16, hy, static_cast<int>(((1ll << 32) + 199 - hy) / (200 - hy))});
    for (int k = 0; k < 120; ++k)
        slices.push_back({static_cast<int>(next() << 8), static_cast<int>(next() << 8), static_cast<int>(next() << 8),
                          static_cast<int>(next() << 8), static_cast<int>(next() % 300) - 20,
                          static_cast<int>(next() % 3000) + 1});
    for (const char* path : dovoxel1_paths()) {
        ASSERT_TRUE(dovoxel1_path_select(path));
        int visible = 0, hidden = 0, marked = 0, fresh = 0;
        for (const slice& sl : slices) {
            voxbuf cols[320];
            for (int x = 0; x < 320; ++x) {
                const int y = 2 + static_cast<int>(next() % 198);
                switch (next() % 6) {
                    case 0: cols[x] = {y, -1, 0, 0}; break;
                    case 1: cols[x] = {y, 0, 0, 0}; break;   // a marker of texel 0: black
                    case 2: cols[x] = {y, -65535, 255, 255}; break;
                    case 3:
                        cols[x] = {y, -static_cast<int>(next() % 65536), static_cast<int>(next() % 256),
                                   static_cast<int>(next() % 256)};
                        break;
                    case 4:
                        cols[x] = {y, static_cast<int>(next() % (256 << 16)), static_cast<int>(next() % (256 << 16)),
                                   static_cast<int>(next() % (256 << 16))};
                        break;
                    default:   // far from any colour the effect makes: differences past 2^24
                        cols[x] = {y, static_cast<int>(next() << 7), static_cast<int>(next() << 6),
                                   -static_cast<int>(next() << 6)};
                }
                sux[x] = cols[x];
            }
            const std::vector<voxbuf> before(cols, cols + 320);
            std::vector<unsigned char> want(192000);
            for (unsigned char& b : want) b = static_cast<unsigned char>(next());
            std::copy(want.begin(), want.end(), f.frame());
            plain_slice(want.data(), cols, sl.x0, sl.y0, sl.x1, sl.y1, sl.hy, sl.s);
            dovoxel1(sl.x0, sl.y0, sl.x1, sl.y1, sl.hy, sl.s);
            for (int x = 0; x < 320; ++x) {
                ASSERT_EQ(sux[x].y, cols[x].y) << path << " " << sl.x0 << " " << x;
                ASSERT_EQ(sux[x].r, cols[x].r) << path << " " << sl.x0 << " " << x;
                ASSERT_EQ(sux[x].g, cols[x].g) << path << " " << sl.x0 << " " << x;
                ASSERT_EQ(sux[x].b, cols[x].b) << path << " " << sl.x0 << " " << x;
            }
            const auto at = std::mismatch(want.begin(), want.end(), f.frame());
            ASSERT_TRUE(at.first == want.end()) << path << " " << sl.x0 << " at " << (at.first - want.begin());
            for (int x = 0; x < 320; ++x) {
                const bool shown = cols[x].y < before[x].y;
                ++(shown ? visible : hidden);
                marked += shown && before[x].r < -1;
                fresh += shown && before[x].r == -1;
            }
        }
        EXPECT_GT(visible, 5000) << path;
        EXPECT_GT(hidden, 5000) << path;
        EXPECT_GT(marked, 1000) << path;
        EXPECT_GT(fresh, 500) << path;
    }
    dovoxel1_path_select(dovoxel1_paths().back());
}

TEST_F(Voxel, RowEqualToTheColumnTopIsHiddenOneAboveFillsOneRow) {
    colour(50, 60, 70);
    sux[0].y = 150;   // D = 150 equals it
    sux[1].y = 151;
    // Flat ground: D = ((100 - 78) * 2048 >> 11) + 128 = 150 in every column.
    dovoxel1(0, 0, 0, 0, 78, 2048);
    EXPECT_TRUE(drawn(0).empty());
    EXPECT_EQ(sux[0].y, 150);
    EXPECT_EQ(sux[0].r, 0);   // marker of texel 0
    EXPECT_EQ(drawn(1), std::vector<int>{151});
    EXPECT_EQ(f.red(1, 151), 50);
    EXPECT_EQ(f.blue(1, 151), 70);
    EXPECT_EQ(sux[1].y, 150);
    EXPECT_EQ(drawn(2).size(), 49u);   // 199 down to 151, flat in the new colour
    EXPECT_EQ(f.green(2, 199), 60);
}

TEST_F(Voxel, GroundAsHighAsTheCameraHides227AndDraws177) {
    colour(80, 80, 80);
    const int t = 10 << 16;   // away from texel 0, whose marker would read as black
    dovoxel1(t, t, t, t, 100 - 32, 1677721600 / (262144 + 1));   // 4 texels: row 227
    for (int x = 0; x < 320; ++x) ASSERT_TRUE(drawn(x).empty());
    EXPECT_EQ(sux[7].y, 199);
    dovoxel1(t, t, t, t, 100 - 32, 1677721600 / (524292 + 1));   // 8 texels: row 177
    std::vector<int> want;
    for (int y = 178; y < 200; ++y) want.push_back(y);
    for (int x = 0; x < 320; ++x) ASSERT_EQ(drawn(x), want) << x;
    EXPECT_EQ(sux[319].y, 177);
}

TEST_F(Voxel, RowsZeroAndOneAreNeverDrawn) {
    colour(90, 90, 90);
    const int t = 10 << 16;
    dovoxel1(t, t, t, t, 100 + 128, 2048);   // D = 0: hidden
    EXPECT_TRUE(drawn(9).empty());
    dovoxel1(t, t, t, t, 100 + 127, 2048);   // D = 1: fills 199 down to 2
    const std::vector<int> rows = drawn(9);
    ASSERT_EQ(rows.size(), 198u);
    EXPECT_EQ(rows.front(), 2);
    EXPECT_EQ(sux[9].y, 1);
}

TEST_F(Voxel, HiddenPointMarkersAtTexelsZeroAndOne) {
    colour(200, 200, 200);
    struct marker_case {
        int x;          // sample position; 65536 is texel 1
        int top_red;    // the first row drawn: start of the gradient
    };
    for (const marker_case mc : {marker_case{0, 0}, marker_case{65536, 200}}) {
        effect_frame g;
        for (voxbuf& col : sux) col = {199, -1, 0, 0};
        dovoxel1(mc.x, 0, mc.x, 0, 100 + 128, 2048);   // D = 0: remembered as hidden
        EXPECT_EQ(sux[4].r, -(mc.x >> 16));
        dovoxel1(mc.x, 0, mc.x, 0, 100 - 22, 2048);    // D = 150: visible
        EXPECT_EQ(g.red(4, 199), mc.top_red) << mc.x;
        EXPECT_EQ(g.red(4, 151), mc.x ? 200 : 195) << mc.x;   // 0 + 48 steps of 200/49
    }
}

TEST_F(Voxel, SpanAfterAHiddenStretchStartsAtTheHiddenPointColour) {
    // Red 40 on texel 5, 240 on texel 6 and beyond.
    for (int k = 0; k < 65536; ++k) c[k] = k == 5 ? 40 : 240;
    voxelguardrows();
    dovoxel1(5 << 16, 0, 5 << 16, 0, 100 + 128, 2048);   // hidden at texel 5
    dovoxel1(6 << 16, 0, 6 << 16, 0, 100 - 22, 2048);    // visible at texel 6, D = 150
    EXPECT_EQ(f.red(0, 199), 40);
    EXPECT_EQ(f.red(0, 151), 40 + 48 * (200 * 65536 / 49) / 65536);
}

TEST_F(Voxel, FlatGroundFrameKeepsTheSkyBlackAndPresentsUnblurred) {
    colour(120, 130, 140);
    std::fill(h.begin(), h.end(), hmap_origin_height);
    dovoxel(0, 0, 0.0);   // the slice at distance 0 overflows 32 bits: hidden
    EXPECT_EQ(effect_frame::noblurs, 1);
    EXPECT_EQ(effect_frame::blits, 0);
    for (int x = 0; x < 320; x += 29) {
        const std::vector<int> rows = drawn(x);
        ASSERT_FALSE(rows.empty());
        EXPECT_GT(rows.front(), 128);   // nothing at or above the horizon
        EXPECT_EQ(rows.back(), 199);
        EXPECT_EQ(static_cast<int>(rows.size()), 200 - rows.front());   // no gaps
        EXPECT_EQ(f.red(x, 199), 120);
        EXPECT_EQ(f.green(x, 160), 130);
        EXPECT_EQ(f.blue(x, 150), 140);
    }
}

TEST_F(Voxel, EffectSetsUpOnceAndClearsEveryFrame) {
    colour(10, 20, 30);
    c[65536] = 21;
    h[0] = 0;
    f.frame()[0] = 99;
    effect_frame::stop_after = 2;
    voxelfx();
    EXPECT_EQ(effect_frame::noblurs, 2);
    EXPECT_EQ(h[0], hmap_origin_height);
    EXPECT_EQ(f.red(0, 0), 0);
    EXPECT_EQ(stab1[0], 382);
    EXPECT_EQ(colourplanes[1][0], 21);   // the guard rows are built from cmap at the start
}

}  // namespace
