// Dune: the tunnel colouring and the particle field on small prepared inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <random>
#include <vector>

#include "effect_frame.h"
#include "fx/dune.h"
#include "main/preload.h"
#include "main/shared_tables.h"

namespace {

struct Dune : ::testing::Test {
    effect_frame f;
    std::vector<unsigned char> lensbuf = std::vector<unsigned char>(256, 0);
    void SetUp() override {
        calcsincos();
        plastables();
    }
    // True if any pixel of the rectangle has red above 0.
    bool lit(int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (f.red(x, y)) return true;
        return false;
    }
};

TEST_F(Dune, FirstFrameStacksEveryParticleOnTheCentreBlock) {
    // Block row 0 adds 1 to red only, row 1 also 1 to green, the rest 1 to all three;
    // 3600 particles saturate whatever they touch.
    for (int k = 0; k < 64; ++k) lensbuf[k] = k < 8 ? 1 : k < 16 ? 2 : 4;
    lensbuf[8 * 2 + 5] = 0;                             // block pixel (5, 2)
    for (int k = 64; k < 256; ++k) lensbuf[k] = 200;    // never used
    doparts(0, 0, 200, lensbuf.data());
    for (int y = 95; y < 113; ++y)
        for (int x = 150; x < 175; ++x) {
            const bool inblock = x >= 160 && x < 168 && y >= 100 && y < 108 && !(x == 165 && y == 102);
            const int r = y - 100;
            ASSERT_EQ(f.red(x, y), inblock ? 255 : 0) << x << "," << y;
            ASSERT_EQ(f.green(x, y), inblock && r >= 1 ? 255 : 0) << x << "," << y;
            ASSERT_EQ(f.blue(x, y), inblock && r >= 2 ? 255 : 0) << x << "," << y;
        }
}

TEST_F(Dune, NegativeScaleMirrorsTheClusterLeftToRight) {
    // A lens symmetric left to right, so a mirrored field gives a mirrored picture.
    for (int r = 0; r < 8; ++r)
        for (int q = 0; q < 8; ++q) lensbuf[8 * r + q] = static_cast<unsigned char>(1 + (q < 4 ? q : 7 - q));
    doparts(5, 1, 200, lensbuf.data());
    std::vector<unsigned char> plus(f.frame(), f.frame() + frame_bytes);
    effect_frame g;
    doparts(5, -1, 200, lensbuf.data());
    bool any = false;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const int v = g.red(x, y);
            if (y < 100 || y > 107 || x < 157 || x > 168) {
                ASSERT_EQ(v, 0) << x << "," << y;   // a tiny cluster, on rows 100..107 only
                continue;
            }
            any |= v != 0;
            ASSERT_EQ(v, plus[320 * y + (327 - x)]) << x << "," << y;
        }
    EXPECT_TRUE(any);
}

TEST_F(Dune, ColumnLimitDrawsAt303AndSkips304) {
    for (int k = 0; k < 64; ++k) lensbuf[k] = 1;
    // Grid column 59, row 0 is the rightmost particle: (46 * 312) / 100 + 160 = 303.
    doparts(0, 46, 200, lensbuf.data());
    EXPECT_TRUE(lit(310, 0, 310, 199));
    EXPECT_FALSE(lit(311, 0, 319, 199));
    effect_frame g;
    // With depth 99 it lands on 304; the next rightmost stops at 301 (columns to 308).
    doparts(0, 46, 199, lensbuf.data());
    EXPECT_TRUE(lit(308, 0, 308, 199));
    EXPECT_FALSE(lit(309, 0, 319, 199));
}

TEST_F(Dune, TunnelSamplesThreeScrollingLayers) {
    std::vector<int> m(64000, 0);
    std::vector<unsigned char> t(131072, 0);
    m[5] = -32287;   // the screen centre's map value: negative, reduced modulo 65536
    // cnt 3: cn1 = 768 - 1 = 767, cn2 = 770.
    t[(65536 - 32287 + 767) % 65536] = 1;
    t[(65536 - 32287 + 770) % 65536] = 2;
    t[(65536 - 32287 + 3) % 65536] = 3;
    fx::_dotunn(m.data(), t.data(), 3);
    EXPECT_EQ(f.red(5, 0), 2 * 1 + 2 + 3);
    EXPECT_EQ(f.green(5, 0), 1 + 2 + 3);
    EXPECT_EQ(f.blue(5, 0), 1 + 2 + 2 * 3);
    EXPECT_EQ(f.red(6, 0), 0);
}

// Every path against the plain loop. Full-range texels make the sums wrap; map values
// of either sign and any size (only their low 16 bits count), at the texture's ends and
// in every lane of the 16-pixel groups, and counters whose halves and multiples wrap,
// up to the int limits. The texture is exactly 65536 bytes, so a read past it shows
// under the sanitizer.
TEST_F(Dune, EveryTunnelColouringPathGivesThePlainBytes) {
    const std::vector<const char*> paths = fx::_dotunn_paths();
    ASSERT_FALSE(paths.empty());
    EXPECT_STREQ(paths.front(), "plain");
    EXPECT_STREQ(fx::_dotunn_path_current(), paths.back());   // the best path is the default
    EXPECT_FALSE(fx::_dotunn_path_select("no-such-path"));
    std::mt19937 rng(16);
    std::vector<int> m(64000);
    for (int i = 0; i < 64000; ++i) {
        const unsigned r = static_cast<unsigned>(rng());
        const int kind = i % 5;
        m[i] = kind == 0   ? static_cast<int>(r)                    // anything at all
               : kind == 1 ? 65535 - static_cast<int>(r >> 28)      // the texture's last bytes
               : kind == 2 ? static_cast<int>(r >> 28)              // its first
               : kind == 3 ? -static_cast<int>(r >> 20)             // small negatives
                           : static_cast<int>(r >> 16);
    }
    m.front() = INT_MIN;
    m.back() = INT_MAX;
    m[1] = -1;
    m[63998] = 65535;
    std::vector<unsigned char> t(65536);
    const auto texels = [&](int kind) {
        for (auto& b : t) b = kind == 0 ? static_cast<unsigned char>(rng()) : kind == 1 ? 255 : 0;
    };
    for (const int kind : {0, 1, 2}) {
        texels(kind);
        for (const int cnt : {0, 1, 3, 255, 256, 777, 65535, 65536, 131071, -1, -5, -65537, INT_MAX, INT_MIN}) {
            std::fill(f.block.begin(), f.block.end(), 0x5a);
            fx::_dotunn_plain(m.data(), t.data(), cnt);
            const std::vector<unsigned char> want(f.block.begin(), f.block.end());
            for (const char* path : paths) {
                ASSERT_TRUE(fx::_dotunn_path_select(path));
                std::fill(f.block.begin(), f.block.end(), 0xa5);
                fx::_dotunn(m.data(), t.data(), cnt);
                // Every byte of the three planes written, nothing past them.
                for (size_t i = 0; i < want.size(); ++i)
                    ASSERT_EQ(f.block[i], i < 3 * frame_plane ? want[i] : 0xa5) << path << " " << kind << " " << cnt << " " << i;
            }
        }
    }
    fx::_dotunn_path_select(paths.back());
}

TEST_F(Dune, FullTextureIsCappedAt252And189) {
    std::vector<unsigned char> texbuf(131072, 9), org(65536, 255);
    std::vector<int> mapbuf(64000, 0);
    for (int k = 0; k < 64000; ++k) mapbuf[k] = k * 7 - 20000;
    tex = texbuf.data();
    textorg = org.data();
    map = mapbuf.data();
    lens = lensbuf.data();   // all 0: the particles add nothing
    effect_frame::stop_after = 3;
    dune();
    EXPECT_EQ(effect_frame::blits, 3);   // presented with the averaging routine
    EXPECT_EQ(effect_frame::noblurs, 0);
    for (int k = 0; k < 65536; ++k) ASSERT_EQ(texbuf[k], 63);
    EXPECT_EQ(texbuf[65536], 9);   // the grid half is left alone
    for (int o = 0; o < 64000; o += 997) {
        ASSERT_EQ(f.frame()[o], 252);
        ASSERT_EQ(f.frame()[frame_plane + o], 189);
        ASSERT_EQ(f.frame()[2 * frame_plane + o], 252);
    }
    tex = textorg = lens = nullptr;
    map = nullptr;
}

TEST(DuneRows, FastRowAddGivesThePlainBytes) {
    // Every pair of byte values, eight pairs a row, between guard bytes that must stay.
    std::vector<unsigned char> fast(10), plain(10), src(8);
    for (int k = 0; k < 65536; k += 8) {
        for (int q = 0; q < 8; ++q) {
            fast[q + 1] = plain[q + 1] = static_cast<unsigned char>((k + q) >> 8);
            src[q] = static_cast<unsigned char>(k + q);
        }
        fast[0] = plain[0] = fast[9] = plain[9] = 0xee;
        fx::addrow(fast.data() + 1, src.data());
        fx::addrow_plain(plain.data() + 1, src.data());
        ASSERT_EQ(fast, plain) << k;
        for (int q = 0; q < 8; ++q) {
            const int sum = ((k + q) >> 8) + ((k + q) & 255);
            ASSERT_EQ(plain[q + 1], sum > 255 ? 255 : sum) << k + q;
        }
        ASSERT_EQ(plain[0], 0xee);
        ASSERT_EQ(plain[9], 0xee);
    }
    // Random rows at every alignment.
    std::minstd_rand gen(12345);
    for (int n = 0; n < 4000; ++n) {
        std::array<unsigned char, 64> a, b;
        std::array<unsigned char, 8> r;
        for (auto& v : a) v = static_cast<unsigned char>(gen());
        for (auto& v : r) v = static_cast<unsigned char>(gen());
        b = a;
        const int at = n % 57;
        fx::addrow(a.data() + at, r.data());
        fx::addrow_plain(b.data() + at, r.data());
        ASSERT_EQ(a, b) << n;
    }
}

}  // namespace
