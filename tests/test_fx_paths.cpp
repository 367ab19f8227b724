// The instruction-set paths of the effects' pixel loops against their plain loops, byte
// for byte; built for the browser too, where they check the wasm SIMD paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fx/water.h"
#include "fx/zoom_blur.h"
#include "video/frames.h"

namespace {

using frame = std::vector<unsigned char>;
using field = std::vector<int>;

// The view draws into vesabuffer: the test points it at its own frames, then back.
struct frame_target {
    unsigned char* saved = vesabuffer;
    ~frame_target() { vesabuffer = saved; }
};

// Every zoom blur path gives the plain loop's bytes: over the factors the effect walks
// through (steps of 0 and 1 in every place of a 16-byte block, the last block ending at
// the row's last column) and a few wider ones, on a picture and a frame with every byte value, so
// that both clamps and every shift of the source are reached in every plane, the first
// and last row and column included.
TEST(ZoomBlur, EveryPathGivesThePlainBytes) {
    const std::vector<const char*> paths = domblur_paths();
    ASSERT_FALSE(paths.empty());
    EXPECT_STREQ(paths.front(), "plain");
    EXPECT_STREQ(domblur_path_current(), paths.back());   // the best path is the default
    EXPECT_FALSE(domblur_path_select("no-such-path"));
    frame org(192000), start(192000);
    uint32_t seed = 5;
    for (int i = 0; i < 192000; ++i) {
        seed = seed * 1103515245u + 12345u;
        org[i] = static_cast<unsigned char>(seed >> 24);
        // Mostly the ends, where the clamps act, else anything.
        const unsigned r = (seed >> 8) & 7;
        start[i] = static_cast<unsigned char>(r < 3 ? (seed >> 12) & 7 : r < 6 ? 255 - ((seed >> 12) & 7) : seed >> 16);
    }
    std::vector<double> facts;
    for (double fact = 1.0; facts.size() < 400; fact = fact + 0.02) facts.push_back(fact);
    for (double fact : {1.5, 2.0, 3.0, 7.25, 16.0, 100.0}) facts.push_back(fact);
    for (const char* path : paths) {
        if (std::string(path) == "plain") continue;
        for (double fact : facts) {
            frame want = start, got = start;
            ASSERT_TRUE(domblur_path_select("plain"));
            domblur(org.data(), want.data(), fact);
            ASSERT_TRUE(domblur_path_select(path));
            domblur(org.data(), got.data(), fact);
            if (got != want) {
                const auto at = std::mismatch(got.begin(), got.end(), want.begin());
                FAIL() << path << " fact " << fact << " at " << (at.first - got.begin()) << ": " << int(*at.first)
                       << " not " << int(*at.second);
            }
        }
    }
    domblur_path_select(paths.back());
}

// Every water view path gives the plain loop's bytes, the untouched rows included,
// over surfaces that reach each case of the fast ones: still water, rain as the show
// makes it, ramps whose runs of 8 sources spread just under and over 16 and 32 bytes
// (rising and falling, so the lowest source is not always the first), rough water
// where nearly no run fits, and bottom rows that send whole runs to the plane's last
// pixel or just short of it. The picture has bytes of 255 and the crests lights past
// 255, for the clamp.
TEST(WaterView, EveryPathGivesThePlainBytes) {
    const frame_target target;
    std::vector<unsigned char> picture(192000);
    for (int i = 0; i < 192000; ++i) picture[i] = static_cast<unsigned char>(i % 5 == 0 ? 255 : i * 7 % 251);
    const std::vector<const char*> paths = plotwater_paths();
    ASSERT_FALSE(paths.empty());
    EXPECT_STREQ(paths.front(), "plain");
    EXPECT_STREQ(plotwater_path_current(), paths.back());   // the best path is the default
    EXPECT_FALSE(plotwater_path_select("no-such-path"));
    std::vector<field> surfaces;
    surfaces.push_back(field(64000, 0));
    {
        field a(64000, 0), b(64000, 0);
        int* o = a.data();
        int* n = b.data();
        uint32_t seed = 3;
        for (int step = 0; step < 150; ++step) {
            seed = seed * 1103515245u + 12345u;
            goccia(o, static_cast<int>(1 + (seed >> 16) % 318), static_cast<int>(1 + (seed >> 8) % 198));
            dowater(o, n);
            std::swap(o, n);
        }
        surfaces.emplace_back(o, o + 64000);
    }
    for (int c : {5, 6, 7, 11, 18, 19, 40}) {
        field up(64000), down(64000);
        for (int i = 0; i < 64000; ++i) {
            up[i] = c * (i % 320);
            down[i] = c * (319 - i % 320) + (i / 320) % 3;
        }
        surfaces.push_back(up);
        surfaces.push_back(down);
    }
    {
        field rough(64000);
        uint32_t seed = 11;
        for (int& h : rough) h = static_cast<int>((seed = seed * 1103515245u + 12345u) >> 16) % 3000;
        surfaces.push_back(rough);
        field crest(64000, 0);
        for (int i = 320 * 180; i < 64000; ++i) crest[i] = 16 * 5000 + (i % 7);
        surfaces.push_back(crest);
        // Bottom rows sending runs just short of the plane's end, a little spread.
        field edge(64000, 0);
        for (int i = 320 * 180; i < 64000; ++i) edge[i] = 16 * (64087 - i) / 3 + 16 * (i % 11);
        surfaces.push_back(edge);
    }
    for (const char* path : paths) {
        if (std::string(path) == "plain") continue;
        for (size_t k = 0; k < surfaces.size(); ++k) {
            std::vector<unsigned char> want(192000, 99), got(192000, 99);
            ASSERT_TRUE(plotwater_path_select("plain"));
            vesabuffer = want.data();
            plotwater(surfaces[k].data(), picture.data());
            ASSERT_TRUE(plotwater_path_select(path));
            vesabuffer = got.data();
            plotwater(surfaces[k].data(), picture.data());
            if (got != want) {
                const auto at = std::mismatch(got.begin(), got.end(), want.begin());
                FAIL() << path << " surface " << k << " at " << (at.first - got.begin()) << ": " << int(*at.first)
                       << " not " << int(*at.second);
            }
        }
    }
    plotwater_path_select(paths.back());
}

}  // namespace
