// The window's scaler: tiny sources scaled into a larger target, with the exact pixels
// nearest-neighbour must give, the borders around the picture left as they were, every
// source format, every instruction-set path against plain loops at whole and
// fractional factors per axis, and the picture's letterboxed rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/display/screen_scaler.h"
#include "platform/display/vbe_bios.h"
#include "memory_mode.h"

namespace {

constexpr uint32_t border = 0xDEADBEEFu;

struct source_view {
    vbe_current_mode mode;
};

struct source : source_view {
    std::vector<unsigned char> bytes;
    source(int w, int h, int bpp, std::vector<unsigned char> b, int green = 8) : bytes(std::move(b)) {
        mode = memory_mode(w, h, bpp, bytes.data(), green);
    }
};

struct target {
    int w, h;
    std::vector<uint32_t> pixels;
    target(int w_, int h_) : w(w_), h(h_), pixels(static_cast<size_t>(w_) * h_, border) {}
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x]; }
    unsigned char* data() { return reinterpret_cast<unsigned char*>(pixels.data()); }
};

// Draws src into dest of t and checks every pixel outside dest is still the border.
void draw(const source_view& src, target& t, screen_rect dest, bool smooth = false, screen_target_format f = {}) {
    screen_scaler s;
    s.configure(src.mode, dest, f, smooth);
    s.draw(src.mode, t.data(), t.w * 4);
    for (int y = 0; y < t.h; ++y) {
        for (int x = 0; x < t.w; ++x) {
            bool inside = x >= dest.x && x < dest.x + dest.w && y >= dest.y && y < dest.y + dest.h;
            if (!inside) {
                ASSERT_EQ(t.at(x, y), border) << x << "," << y;
            }
        }
    }
}

// Rows of expected XRGB pixels, top-left at (x0, y0).
void expect_rows(const target& t, int x0, int y0, const std::vector<std::vector<uint32_t>>& rows) {
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            EXPECT_EQ(t.at(x0 + static_cast<int>(x), y0 + static_cast<int>(y)), rows[y][x]) << x << "," << y;
}

// Four 32-bit pixels B, G, R, unused; the unused byte must not reach the target.
const source two_by_two(2, 2, 32, {0x01, 0x02, 0x03, 0xAB, 0x11, 0x12, 0x13, 0xAB,
                                   0x21, 0x22, 0x23, 0xAB, 0x31, 0x32, 0x33, 0xAB});
constexpr uint32_t a = 0x030201, b = 0x131211, c = 0x232221, d = 0x333231;

TEST(ScreenScaler, NearestDoublesEveryPixelInsideTheRectangle) {
    target t(6, 6);
    draw(two_by_two, t, {1, 1, 4, 4});
    expect_rows(t, 1, 1, {{a, a, b, b}, {a, a, b, b}, {c, c, d, d}, {c, c, d, d}});
}

TEST(ScreenScaler, NearestTakesThePixelUnderEachOutputCentre) {
    // 3x2 to 5x3: columns 0 0 1 2 2, rows 0 1 1.
    const source s(3, 2, 32, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0});
    target t(7, 4);
    draw(s, t, {2, 0, 5, 3});
    expect_rows(t, 2, 0, {{1, 1, 2, 3, 3}, {4, 4, 5, 6, 6}, {4, 4, 5, 6, 6}});

    // Smaller than the source: every other pixel, the second of each pair.
    target small(1, 1);
    draw(two_by_two, small, {0, 0, 1, 1});
    expect_rows(small, 0, 0, {{d}});
}

TEST(ScreenScaler, EverySourceFormatIntoAnyChannelOrder) {
    const source bgr(2, 1, 24, {0x01, 0x02, 0x03, 0x11, 0x12, 0x13});
    target t(3, 1);
    draw(bgr, t, {0, 0, 3, 1});
    expect_rows(t, 0, 0, {{0x030201, 0x131211, 0x131211}});

    // A target with red in the low byte.
    const screen_target_format rgbx{0, 8, 16};
    target swapped(2, 1);
    draw(bgr, swapped, {0, 0, 2, 1}, false, rgbx);
    expect_rows(swapped, 0, 0, {{0x010203, 0x111213}});
    target swapped32(2, 2);
    draw(two_by_two, swapped32, {0, 0, 2, 2}, false, rgbx);
    expect_rows(swapped32, 0, 0, {{0x010203, 0x111213}, {0x212223, 0x313233}});

    // 16 and 15 bits: full scale stays full scale, each component in its place.
    const source rgb565(3, 1, 16, {0xFF, 0xFF, 0x00, 0xF8, 0x1F, 0x00}, 6);
    target t565(3, 1);
    draw(rgb565, t565, {0, 0, 3, 1});
    expect_rows(t565, 0, 0, {{0xFFFFFF, 0xFF0000, 0x0000FF}});
    const source rgb555(2, 1, 15, {0xE0, 0x03, 0xFF, 0x7F}, 5);
    target t555(2, 1);
    draw(rgb555, t555, {0, 0, 2, 1});
    expect_rows(t555, 0, 0, {{0x00FF00, 0xFFFFFF}});
}

// Plain loops for what nearest-neighbour must give: output pixel i of n takes source
// pixel (2i + 1) m / 2n, decoded from the card's bytes and packed for the target.
uint32_t expected_pixel(const vbe_current_mode& m, int sx, int sy, screen_target_format f) {
    const unsigned char* p = m.memory + sy * m.bytes_per_line + sx * ((m.bits_per_pixel + 7) / 8);
    unsigned r, g, b;
    if (m.bits_per_pixel >= 24) {
        b = p[0], g = p[1], r = p[2];
    } else {
        const unsigned v = p[0] | p[1] << 8;
        const unsigned r5 = m.green_size == 6 ? v >> 11 : v >> 10 & 31, b5 = v & 31;
        const unsigned gv = m.green_size == 6 ? v >> 5 & 63 : v >> 5 & 31;
        r = r5 << 3 | r5 >> 2;
        b = b5 << 3 | b5 >> 2;
        g = m.green_size == 6 ? (gv << 2 | gv >> 4) : (gv << 3 | gv >> 2);
    }
    return r << f.red_shift | g << f.green_shift | b << f.blue_shift;
}

struct scale_case {
    int w, h, bpp, green;
    int target_w, target_h;
    screen_rect dest;
    screen_target_format format;
};
const screen_target_format xrgb{}, xbgr{0, 8, 16};
const scale_case scale_cases[] = {
    {320, 200, 32, 8, 960, 720, {0, 0, 960, 720}, xrgb},       // 3 across, 3.6 down
    {320, 200, 32, 8, 1280, 1024, {0, 32, 1280, 960}, xrgb},   // 4, 4.8
    {320, 200, 24, 8, 1283, 1000, {1, 100, 1280, 800}, xrgb},  // 4, 4, rows not aligned
    {640, 480, 32, 8, 960, 720, {0, 0, 960, 720}, xrgb},       // 1.5 both ways
    {320, 200, 32, 8, 320, 200, {0, 0, 320, 200}, xrgb},       // the texture: 1 to 1
    {37, 11, 32, 8, 80, 60, {3, 2, 74, 55}, xrgb},             // 2 across, 5 down
    {37, 11, 32, 8, 120, 20, {1, 5, 111, 11}, xbgr},           // 3 across, 1 down
    {37, 11, 24, 8, 200, 40, {7, 1, 185, 33}, xbgr},           // 5, 3
    {37, 11, 24, 8, 120, 40, {0, 0, 111, 33}, xrgb},           // 3, 3, a row end past the last shuffle
    {29, 7, 16, 6, 110, 20, {2, 3, 100, 13}, xrgb},            // fractional both ways
    {29, 7, 15, 5, 60, 30, {0, 0, 59, 29}, xrgb},
    {40, 10, 32, 8, 30, 10, {2, 2, 25, 6}, xrgb},              // smaller than the source
    {320, 200, 32, 8, 1100, 700, {16, 5, 1067, 690}, xbgr},    // 3.33 across, 3.45 down
};

// The case's source: random bytes in rows longer than the picture, as a card's may be.
std::vector<unsigned char> case_memory(const scale_case& c) {
    std::vector<unsigned char> memory(static_cast<size_t>(c.w * ((c.bpp + 7) / 8) + 12) * c.h);
    uint32_t seed = 7;
    for (auto& v : memory) v = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 16);
    return memory;
}

vbe_current_mode case_mode(const scale_case& c, const std::vector<unsigned char>& memory) {
    return memory_mode(c.w, c.h, c.bpp, memory.data(), c.green, c.w * ((c.bpp + 7) / 8) + 12);
}

std::string case_name(const char* path, const scale_case& c) {
    return std::string(path) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) + "x" + std::to_string(c.bpp) +
           " to " + std::to_string(c.dest.w) + "x" + std::to_string(c.dest.h);
}

TEST(ScreenScaler, EveryPathGivesThePlainLoopsPixelsAtAnyFactors) {
    const std::string chosen = screen_scaler_path_current();
    for (const char* path : screen_scaler_paths()) {
        ASSERT_TRUE(screen_scaler_path_select(path));
        for (const scale_case& c : scale_cases) {
            const std::vector<unsigned char> memory = case_memory(c);
            const vbe_current_mode m = case_mode(c, memory);
            target t(c.target_w, c.target_h);
            draw(source_view{m}, t, c.dest, false, c.format);
            const std::string what = case_name(path, c);
            int wrong = 0;
            for (int y = 0; y < c.dest.h && wrong < 5; ++y)
                for (int x = 0; x < c.dest.w && wrong < 5; ++x) {
                    const int sx = (2 * x + 1) * c.w / (2 * c.dest.w), sy = (2 * y + 1) * c.h / (2 * c.dest.h);
                    const uint32_t want = expected_pixel(m, sx, sy, c.format);
                    if (t.at(c.dest.x + x, c.dest.y + y) != want) {
                        ++wrong;
                        ADD_FAILURE() << what << " at " << x << "," << y;
                    }
                }
        }
    }
    screen_scaler_path_select(chosen.c_str());
}

// Plain loops for what smooth scaling must give: output position i of n samples the
// source (size m) at 256 (2i + 1) m / 2n - 128 in 1/256 steps, held at the edges; each
// byte mixes its two neighbours across as (left (256 - w) + right w) >> 8, and those
// rows down the same way.
struct smooth_sample {
    int p;
    unsigned w;
};
smooth_sample smooth_at(int i, int n, int m) {
    const int64_t pos = std::max<int64_t>((2 * int64_t{i} + 1) * m * 256 / (2 * int64_t{n}) - 128, 0);
    if ((pos >> 8) >= m - 1) return {m - 1, 0};
    return {static_cast<int>(pos >> 8), static_cast<unsigned>(pos & 255)};
}

uint32_t mix_bytes(uint32_t a, uint32_t b, unsigned w) {
    uint32_t out = 0;
    for (int k = 0; k < 32; k += 8) out |= ((a >> k & 255) * (256 - w) + (b >> k & 255) * w) >> 8 << k;
    return out;
}

TEST(ScreenScaler, EveryPathScalesSmoothlyAsThePlainLoopsDo) {
    const std::string chosen = screen_scaler_path_current();
    for (const scale_case& c : scale_cases) {
        const std::vector<unsigned char> memory = case_memory(c);
        const vbe_current_mode m = case_mode(c, memory);
        std::vector<uint32_t> across(static_cast<size_t>(c.dest.w) * c.h);   // each source row scaled across
        for (int sy = 0; sy < c.h; ++sy)
            for (int x = 0; x < c.dest.w; ++x) {
                const smooth_sample s = smooth_at(x, c.dest.w, c.w);
                const uint32_t left = expected_pixel(m, s.p, sy, c.format);
                const uint32_t right = s.w ? expected_pixel(m, s.p + 1, sy, c.format) : 0;
                across[static_cast<size_t>(sy) * c.dest.w + x] = mix_bytes(left, right, s.w);
            }
        for (const char* path : screen_scaler_paths()) {
            ASSERT_TRUE(screen_scaler_path_select(path));
            target t(c.target_w, c.target_h);
            draw(source_view{m}, t, c.dest, true, c.format);
            int wrong = 0;
            for (int y = 0; y < c.dest.h && wrong < 5; ++y) {
                const smooth_sample s = smooth_at(y, c.dest.h, c.h);
                const uint32_t* top = &across[static_cast<size_t>(s.p) * c.dest.w];
                const uint32_t* below = s.w ? top + c.dest.w : top;
                for (int x = 0; x < c.dest.w && wrong < 5; ++x)
                    if (t.at(c.dest.x + x, c.dest.y + y) != mix_bytes(top[x], below[x], s.w)) {
                        ++wrong;
                        ADD_FAILURE() << case_name(path, c) << " smooth at " << x << "," << y;
                    }
            }
        }
    }
    screen_scaler_path_select(chosen.c_str());
}

TEST(ScreenScaler, SmoothMixesNeighboursAndKeepsTheEdges) {
    const source ramp(2, 1, 32, {0, 0, 0, 0, 255, 255, 255, 0});
    target t(6, 3);
    draw(ramp, t, {1, 1, 4, 1}, true);
    expect_rows(t, 1, 1, {{0x000000, 0x3F3F3F, 0xBFBFBF, 0xFFFFFF}});

    target same(2, 2);
    draw(two_by_two, same, {0, 0, 2, 2}, true);
    expect_rows(same, 0, 0, {{a, b}, {c, d}});
}

TEST(ScreenScaler, PictureRectangleKeepsTheShapeAndCentres) {
    vbe_current_mode low;
    low.width = 320;
    low.height = 200;
    vbe_current_mode high;
    high.width = 640;
    high.height = 480;
    auto same = [](screen_rect r, screen_rect e) { return r.x == e.x && r.y == e.y && r.w == e.w && r.h == e.h; };
    EXPECT_TRUE(same(screen_picture_rect(1280, 1024, low, true, false), {0, 32, 1280, 960}));
    EXPECT_TRUE(same(screen_picture_rect(1280, 1024, low, false, false), {0, 112, 1280, 800}));
    EXPECT_TRUE(same(screen_picture_rect(900, 400, low, true, false), {183, 0, 533, 400}));
    EXPECT_TRUE(same(screen_picture_rect(1280, 960, high, true, false), {0, 0, 1280, 960}));
    EXPECT_TRUE(same(screen_picture_rect(0, 960, high, true, false), {0, 0, 0, 0}));
}

}  // namespace

// Integer scaling: whole factors on each axis, the 4:3 shape as near as whole factors
// get (vertical = horizontal times 6/5, rounded), the largest pair that fits.
TEST(ScreenScaler, IntegerScalingUsesWholeFactorsPerAxis) {
    vbe_current_mode low;
    low.width = 320;
    low.height = 200;
    vbe_current_mode high;
    high.width = 640;
    high.height = 480;
    struct {
        int out_w, out_h;
        const vbe_current_mode* mode;
        bool crt;
        int fx, fy;
        screen_rect rect;
        bool square;
    } cases[] = {
        {1600, 1200, &low, true, 5, 6, {0, 0, 1600, 1200}, false},     // exactly 4:3
        {3200, 2400, &low, true, 10, 12, {0, 0, 3200, 2400}, false},
        {1599, 1200, &low, true, 4, 5, {159, 100, 1280, 1000}, false},
        {1920, 1080, &low, true, 4, 5, {320, 40, 1280, 1000}, false},  // 5x6 is too tall
        {1000, 800, &low, true, 3, 4, {20, 0, 960, 800}, false},
        {959, 800, &low, true, 2, 2, {159, 200, 640, 400}, true},
        {1000, 700, &low, true, 3, 3, {20, 50, 960, 600}, true},       // 3x4 is too tall: 3x3, not 2x2
        {1279, 650, &low, true, 3, 3, {159, 25, 960, 600}, true},
        {639, 400, &low, true, 1, 1, {159, 100, 320, 200}, true},
        {1600, 1200, &low, false, 5, 5, {0, 100, 1600, 1000}, false},  // square pixels asked for
        {1920, 1080, &high, true, 2, 2, {320, 60, 1280, 960}, false},
        {1279, 960, &high, true, 1, 1, {319, 240, 640, 480}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.out_w) + "x" + std::to_string(c.out_h));
        screen_factors f;
        ASSERT_TRUE(screen_integer_factors(c.out_w, c.out_h, *c.mode, c.crt, f));
        EXPECT_EQ(f.x, c.fx);
        EXPECT_EQ(f.y, c.fy);
        EXPECT_EQ(f.square, c.square);
        const screen_rect r = screen_picture_rect(c.out_w, c.out_h, *c.mode, c.crt, true);
        EXPECT_EQ(r.x, c.rect.x);
        EXPECT_EQ(r.y, c.rect.y);
        EXPECT_EQ(r.w, c.rect.w);
        EXPECT_EQ(r.h, c.rect.h);
    }
    // Too small for one whole pixel: the picture is fitted as without integer scaling.
    screen_factors none;
    EXPECT_FALSE(screen_integer_factors(639, 479, high, true, none));
    const screen_rect fitted = screen_picture_rect(639, 479, high, true, true);
    EXPECT_EQ(fitted.w, 638);
    EXPECT_EQ(fitted.h, 479);
}

// Every source pixel becomes one fx x fy block of the same colour, pixel by pixel.
TEST(ScreenScaler, IntegerScalingDrawsEverySourcePixelTheSameSize) {
    // 8x5 has the 320x200 shape, so the 4:3 factors apply.
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 40; ++i) bytes.insert(bytes.end(), {static_cast<unsigned char>(i), 0x40, 0x80, 0});
    const source s(8, 5, 32, bytes);
    for (auto [out_w, out_h, fx, fy] : {std::array{40, 30, 5, 6}, std::array{35, 27, 4, 5}, std::array{30, 20, 3, 4}}) {
        SCOPED_TRACE(out_w);
        const screen_rect r = screen_picture_rect(out_w, out_h, s.mode, true, true);
        ASSERT_EQ(r.w, 8 * fx);
        ASSERT_EQ(r.h, 5 * fy);
        target t(out_w, out_h);
        draw(s, t, r);
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x)
                ASSERT_EQ(t.at(r.x + x, r.y + y), 0x804000u | static_cast<uint32_t>((y / fy) * 8 + x / fx))
                    << x << "," << y;
    }
}

// A target that keeps its pixels: after the first draw only the output rows of changed
// source rows are written (painted-over rows elsewhere stay painted), the band returned
// covers them, and each redrawn row is exactly what a plain draw gives.
TEST(ScreenScaler, DrawChangesWritesOnlyTheRowsOfChangedSourceRows) {
    struct change_case {
        const char* name;
        bool smooth;
        int source_row;        // -1: nothing changed
        bool forget;
        int first, count;      // the output rows expected to be written
    };
    // 4x4 source to 8x10: the output rows show source rows 0 0 1 1 1 2 2 3 3 3.
    const change_case cases[] = {
        {"nearest, row 1", false, 1, false, 2, 3},
        {"nearest, last row", false, 3, false, 7, 3},
        {"nearest, nothing", false, -1, false, 0, 0},
        {"nearest, forgotten", false, -1, true, 0, 10},
        {"smooth, nothing", true, -1, false, 0, 0},
        {"smooth, forgotten", true, -1, true, 0, 10},
    };
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> bytes;
        for (int i = 0; i < 16; ++i) bytes.insert(bytes.end(), {static_cast<unsigned char>(16 * i), 1, 2, 0});
        source s(4, 4, 32, bytes);
        const screen_rect dest{0, 0, 8, 10};
        screen_scaler scaler;
        scaler.configure(s.mode, dest, {}, c.smooth);
        target t(8, 10);
        ASSERT_EQ(scaler.draw_changes(s.mode, t.data(), t.w * 4).h, 10);   // the first draw writes all
        std::fill(t.pixels.begin(), t.pixels.end(), border);
        if (c.source_row >= 0) s.bytes[static_cast<size_t>(c.source_row) * 16 + 5] ^= 0xFF;
        if (c.forget) scaler.forget_drawn();
        const screen_rect band = scaler.draw_changes(s.mode, t.data(), t.w * 4);
        EXPECT_EQ(band.y, c.count ? c.first : 0);
        EXPECT_EQ(band.h, c.count);
        target plain(8, 10);
        draw(s, plain, dest, c.smooth);
        for (int y = 0; y < 10; ++y) {
            const bool written = y >= c.first && y < c.first + c.count;
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(t.at(x, y), written ? plain.at(x, y) : border) << x << "," << y;
        }
    }
}

// Smooth rows mix two source rows: a change in one rewrites every output row that
// shows it, from either side.
TEST(ScreenScaler, DrawChangesRedrawsSmoothRowsOnBothSidesOfAChange) {
    std::vector<unsigned char> bytes(4 * 4 * 4, 0x40);
    source s(4, 4, 32, bytes);
    const screen_rect dest{0, 0, 4, 12};
    screen_scaler scaler;
    scaler.configure(s.mode, dest, {}, true);
    target t(4, 12);
    scaler.draw_changes(s.mode, t.data(), t.w * 4);
    std::fill(t.pixels.begin(), t.pixels.end(), border);
    s.bytes[2 * 16] = 0xC0;   // source row 2
    const screen_rect band = scaler.draw_changes(s.mode, t.data(), t.w * 4);
    target plain(4, 12);
    draw(s, plain, dest, true);
    // Output rows showing source row 2 are exactly those that differ from the rest.
    int first = -1, last = -1;
    for (int y = 0; y < 12; ++y) {
        if (t.at(0, y) == border) continue;
        if (first < 0) first = y;
        last = y;
        EXPECT_EQ(t.at(0, y), plain.at(0, y)) << y;
    }
    ASSERT_GE(first, 0);
    EXPECT_EQ(band.y, first);
    EXPECT_EQ(band.h, last - first + 1);
    for (int y = 0; y < 12; ++y)
        if (plain.at(0, y) != 0x404040u) {
            EXPECT_NE(t.at(0, y), border) << "row " << y << " shows the change";
        }
}

// Over many frames of rows that change anywhere, stop, flicker, come back to older
// contents, turn from one colour to another and change again, the kept target always
// equals a plain draw of the current source; once the source holds still, the draws
// soon write nothing.
TEST(ScreenScaler, DrawChangesKeepsTheTargetExactFrameAfterFrame) {
    for (const bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smooth" : "nearest");
        source s(5, 6, 32, std::vector<unsigned char>(5 * 6 * 4, 0x10));
        const screen_rect dest{1, 1, 9, 13};
        screen_scaler scaler;
        scaler.configure(s.mode, dest, {}, smooth);
        target t(11, 15);
        uint32_t lcg = 12345;
        for (int frame = 0; frame < 250; ++frame) {
            SCOPED_TRACE(frame);
            if (frame < 150) {
                lcg = lcg * 1103515245u + 12345u;
                const int row = static_cast<int>(lcg >> 16) % 6;
                const unsigned char value = static_cast<unsigned char>((lcg >> 8) % 3);   // few values: old contents return
                const size_t at = static_cast<size_t>(row) * 20 + (lcg >> 4) % 20;
                if (row < 4 || frame % 5 == 0) s.bytes[at] = value;
                s.bytes[5 * 20 + 8] = static_cast<unsigned char>(frame % 2);   // a row that flickers
                if (frame % 30 == 0)   // a row of one colour becomes one of another
                    std::fill_n(s.bytes.begin() + 3 * 20, 20, static_cast<unsigned char>(frame / 30));
            }
            const screen_rect band = scaler.draw_changes(s.mode, t.data(), t.w * 4);
            target plain(11, 15);
            draw(s, plain, dest, smooth);
            for (int y = 0; y < 15; ++y) {
                for (int x = 0; x < 11; ++x) ASSERT_EQ(t.at(x, y), plain.at(x, y)) << x << "," << y;
            }
            if (frame >= 215) {   // a moving row looked at every 32 frames: found still by the second look
                EXPECT_EQ(band.h, 0);
            }
        }
    }
}

// The card's memory, rows said written as a presentation says them: rows that move, one
// written long after it went still and again, rewritten with what it held, a one-colour
// row turning another colour, a burst of writes anywhere, then quiet. The kept target
// equals a plain draw every frame. A row written without a word is trusted to be still
// and left as drawn, until a presentation says it wrote it.
TEST(ScreenScaler, DrawChangesTrustsTheRowsSaidWritten) {
    constexpr int w = 320, h = 16, row = w * 4;
    vbe_card card;
    card.modes = {{0x120, w, h, 32, 8, 8, 8, true}};
    vbe_card_install(card);
    rm_regs set;
    set.eax = 0x4F02;
    set.ebx = 0x4120;
    ASSERT_TRUE(dpmi_real_mode_int(0x10, set));
    ASSERT_EQ(set.eax & 0xFFFF, 0x004Fu);
    const source_view s{vbe_current()};
    unsigned char* memory = const_cast<unsigned char*>(s.mode.memory);   // as the presentation writes it
    std::memset(memory, 0x20, static_cast<size_t>(row) * h);
    vbe_rows_written(0, h);
    const screen_rect dest{0, 0, 480, 24};
    screen_scaler scaler;
    scaler.configure(s.mode, dest, {}, false);
    target t(480, 24), before(480, 24);
    uint32_t lcg = 99;
    for (int frame = 0; frame < 760; ++frame) {
        SCOPED_TRACE(frame);
        const auto write = [&](int r, size_t at, unsigned char value) {
            memory[static_cast<size_t>(r) * row + at] = value;
            vbe_rows_written(r, 1);
        };
        if (frame < 400) write(frame % 4, static_cast<size_t>(frame % row), static_cast<unsigned char>(frame));
        if (frame == 100 || frame == 103) write(8, 600, static_cast<unsigned char>(frame));
        if (frame == 300) write(8, 600, 103);   // what it holds
        if (frame == 200) {
            std::memset(memory + 12 * row, 0x55, row);
            vbe_rows_written(12, 1);
        }
        if (frame >= 500 && frame < 520) {
            lcg = lcg * 1103515245u + 12345u;
            const size_t at = (lcg >> 8) % (static_cast<size_t>(row) * h);
            write(static_cast<int>(at / row), at % row, static_cast<unsigned char>(lcg >> 24));
        }
        if (frame == 650) memory[14 * row + 7] ^= 0xFF;   // not said
        if (frame == 660) vbe_rows_written(14, 1);
        const screen_rect band = scaler.draw_changes(s.mode, t.data(), t.w * 4);
        target plain(480, 24);
        draw(s, plain, dest);
        if (frame >= 650 && frame < 660) {
            ASSERT_EQ(t.pixels, before.pixels) << "a row nobody said was written is not read";
        } else {
            ASSERT_EQ(t.pixels, plain.pixels);
            before = plain;
        }
        if ((frame >= 600 && frame < 660) || frame >= 730) {   // a moving row is found still by its second look
            EXPECT_EQ(band.h, 0);
        }
    }
}
