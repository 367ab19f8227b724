// The generated data set: every file has the size its loader reads, packed pictures
// decode to exactly their image, and the pictures keep the properties their effects
// rely on (transparent black, headroom, seamless tiling).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "main/portraits.h"
#include "res/qbx_stream.h"
#include "temp_dir.h"

namespace {

const std::string data_dir = QUILLON_DATA_DIR;

std::vector<unsigned char> slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<unsigned char> data(const std::string& name) { return slurp(data_dir + "/" + name); }

std::vector<unsigned char> unpacked(const std::string& name, std::size_t size) {
    const std::vector<unsigned char> packed = data(name);
    std::vector<unsigned char> out(size + 1);   // one spare byte: a longer stream shows up
    const qbx_result r = qbx_decode(packed.data(), packed.size(), out.data(), out.size());
    EXPECT_EQ(r.status, qbx_status::ok) << name;
    EXPECT_EQ(r.written, size) << name;
    out.resize(size);
    return out;
}

struct sized_file {
    const char* name;
    std::size_t size;
};

// Sizes read by the preload (width x height of each loadraw call); the portraits'
// come from their table.
const sized_file raw_files[] = {
    {"foglie.raw", 320 * 600}, {"sfondo.raw", 320 * 600}, {"plasti.raw", 384 * 128},
    {"grid.raw", 256 * 256},   {"zoccola.raw", 320 * 600}, {"font.raw", 2048 * 16},  {"luceuni.raw", 16 * 16},
    {"cmap.raw", 256 * 768},   {"image1.raw", 320 * 200}, {"black.raw", 320 * 600},
};

TEST(GeneratedFiles, RawFilesHaveTheSizeTheirLoaderReads) {
    for (const sized_file& f : raw_files) EXPECT_EQ(data(f.name).size(), f.size) << f.name;
    for (const portrait& p : portraits)
        EXPECT_EQ(data(p.file).size(), static_cast<std::size_t>(p.dim_x) * 3 * portrait_rows) << p.file;
}

TEST(GeneratedFiles, PackedPicturesDecodeToExactlyTheirImage) {
    EXPECT_LT(data("tunnel.qbx").size(), 65536u);
    EXPECT_LT(data("emap.qbx").size(), 16384u);
    unpacked("tunnel.qbx", 65536);
    unpacked("emap.qbx", 16384);
}

TEST(GeneratedFiles, ScenesAndScriptsExist) {
    for (const char* name : {"BARCA.DAT", "BARCA.OS", "LOGO.DAT", "LOGO.OS", "FACE.DAT", "FACE.OS"})
        EXPECT_GT(data(name).size(), 0u) << name;
}

TEST(Leaves, EveryLeafPixelIsVisibleAndTheWaterShowsThrough) {
    const temp_dir dir("quillon-leaves");
    const std::string mask_path = dir.at("mask.raw");
    const std::string cmd = std::string(QUILLON_BINARY_DIR) + "/tools/datagen/datagen --leaf-mask " + mask_path;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::vector<unsigned char> mask = slurp(mask_path), pic = data("foglie.raw");
    ASSERT_EQ(mask.size(), 64000u);
    ASSERT_EQ(pic.size(), 192000u);
    int leaf = 0, centre_leaf = 0;
    for (int i = 0; i < 64000; ++i) {
        const bool black = pic[i] == 0 && pic[64000 + i] == 0 && pic[128000 + i] == 0;
        ASSERT_EQ(black, mask[i] == 0) << "pixel " << i % 320 << "," << i / 320;
        leaf += mask[i] != 0;
        const int x = i % 320, y = i / 320;
        if (x >= 110 && x < 210 && y >= 70 && y < 130) centre_leaf += mask[i] != 0;
    }
    EXPECT_GT(leaf, 64000 / 5) << "a frame of leaves, not a few stray ones";
    EXPECT_LT(leaf, 64000 * 3 / 5) << "most of the water stays visible";
    EXPECT_LT(leaf, 64000 * 2 / 5) << "a frame round the pond, not a canopy over it";
    EXPECT_EQ(centre_leaf, 0) << "the middle of the pond is clear";
}

// The leaves are laid over the name plates, so the plates' span must stay open.
TEST(Leaves, NamePlatesAreNotHiddenByTheLeaves) {
    const std::vector<unsigned char> pic = data("foglie.raw");
    ASSERT_EQ(pic.size(), 192000u);
    auto leaf_at = [&](int x, int y) {
        const int i = 320 * y + x;
        return pic[i] != 0 || pic[64000 + i] != 0 || pic[128000 + i] != 0;
    };
    int span_leaf = 0;
    for (int y = 35; y <= 150; ++y)
        for (int x = 20; x <= 300; ++x) span_leaf += leaf_at(x, y);
    EXPECT_LT(span_leaf, 281 * 116 / 10) << "the plates' span is at least 90% clear";

    for (const portrait& p : portraits) {
        const std::vector<unsigned char> spr = data(p.file);
        const int n = p.dim_x * portrait_rows;
        ASSERT_EQ(spr.size(), static_cast<std::size_t>(3 * n)) << p.file;
        int lit = 0, hidden = 0;
        for (int k = 0; k < n; ++k) {
            if (std::max({spr[k], spr[n + k], spr[2 * n + k]}) < 48) continue;   // glow and black
            ++lit;
            hidden += leaf_at(p.pos_x + k % p.dim_x, p.pos_y + k / p.dim_x);
        }
        ASSERT_GT(lit, 0) << p.file;
        EXPECT_LT(hidden * 50, lit) << p.file << ": under 2% of its lettering under leaves";
    }
}

// The water view never redraws its top and bottom rows, so the leaves must hide them
// (otherwise the boat leaves trails there).
TEST(Leaves, RowsTheWaterNeverRedrawsAreCovered) {
    const std::vector<unsigned char> pic = data("foglie.raw");
    ASSERT_EQ(pic.size(), 192000u);
    for (int i = 0; i < 64000; ++i) {
        if (i > 4800 && i <= 59200) continue;
        ASSERT_TRUE(pic[i] != 0 || pic[64000 + i] != 0 || pic[128000 + i] != 0) << "pixel " << i % 320 << "," << i / 320;
    }
}

TEST(Pictures, PondBedIsDimButReadsThroughTheWater) {
    // The water view only adds a little light to the bed, so a bed too dim reads as
    // mud; a pale one washes out, and the ripples' light has nothing calm to bend.
    const std::vector<unsigned char> bed = data("sfondo.raw");
    ASSERT_EQ(bed.size(), 192000u);
    long sum = 0;
    for (int i = 0; i < 64000; ++i) sum += bed[i] + bed[64000 + i] + bed[128000 + i];
    EXPECT_GT(sum / (3 * 64000), 60);
    EXPECT_LT(sum / (3 * 64000), 90);
}

// Water, not dry ground: the bed is tinted cool, more so towards the middle of the
// pond, where the water is deepest (blue leads red there, not at the rim).
TEST(Pictures, PondBedIsTintedCoolerTowardsTheMiddle) {
    const std::vector<unsigned char> bed = data("sfondo.raw");
    ASSERT_EQ(bed.size(), 192000u);
    double middle = 0, rim = 0;
    int nm = 0, nr = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const double dx = (x - 160) / 190.0, dy = (y - 100) / 125.0, d2 = dx * dx + dy * dy;
            const int i = 320 * y + x, cool = bed[128000 + i] - bed[i];
            if (d2 < 0.09) middle += cool, ++nm;
            if (d2 > 0.5) rim += cool, ++nr;
        }
    middle /= nm;
    rim /= nr;
    EXPECT_GT(middle, 20.0);
    EXPECT_GT(middle, rim + 20.0);
}

// The water view shifts the bed along its rows by the ripples' height, so the ripples
// show only where the bed has contrast along the rows: caustic lines, pebble edges, the
// fish. Measured over the open water inside the leaves.
TEST(Pictures, PondBedHasContrastAlongItsRowsForTheRipplesToBend) {
    const std::vector<unsigned char> bed = data("sfondo.raw");
    ASSERT_EQ(bed.size(), 192000u);
    double step = 0;
    int n = 0;
    for (int y = 35; y <= 165; ++y)
        for (int x = 30; x < 290; ++x, ++n)
            for (int c = 0; c < 3; ++c) {
                const int i = c * 64000 + 320 * y + x;
                step += std::abs(bed[i + 1] - bed[i]) / 3.0;
            }
    EXPECT_GT(step / n, 6.0);
}

TEST(Pictures, BumpTextureLeavesHeadroomForTheLightSpot) {
    // The bump tunnel adds a light value up to 128 without saturation.
    for (unsigned char v : unpacked("emap.qbx", 16384)) ASSERT_LT(v, 128);
}

// A plate is added over the water and then pressed into its heights as a push that
// raises the surface until the waves from its edges meet: its letters must stand well
// above the water's own light, yet its grey level averaged over the plate must stay low,
// or the water climbs into plateaus that shift the bed by a hundred pixels and more.
TEST(Pictures, NamePlatesReadOverTheWaterYetPressItLightly) {
    for (const portrait& p : portraits) {
        const std::vector<unsigned char> s = data(p.file);
        const std::size_t w = static_cast<std::size_t>(p.dim_x), plane = w * portrait_rows;
        ASSERT_EQ(s.size(), 3 * plane);
        int lit = 0, edge = 0, role = 0;
        double grey = 0;
        for (std::size_t i = 0; i < plane; ++i) {
            const unsigned char r = s[i], g = s[plane + i], b = s[2 * plane + i];
            lit += std::max({r, g, b}) > 150;
            grey += (r + g + b) / 3;
            if (i < w || i >= 47 * w) edge = std::max<int>({edge, r, g, b});
            if (i >= 34 * w && i < 45 * w) role = std::max<int>({role, r, g, b});
        }
        grey /= static_cast<double>(plane);
        EXPECT_GT(lit, static_cast<int>(plane) / 40) << p.file;
        EXPECT_GT(role, 180) << p.file << ": the role line is small, so it must be bright to read on the water";
        EXPECT_LT(grey, 19.0) << p.file;
        EXPECT_LT(edge, 40) << p.file << ": rows 0 and 47 are cleared in every blur level";
    }
}

TEST(Pictures, ParticleIsASpotInItsFirstSixtyFourBytes) {
    const std::vector<unsigned char> l = data("luceuni.raw");
    ASSERT_EQ(l.size(), 256u);
    EXPECT_GT(l[8 * 3 + 3], 80);          // bright centre of the 8x8 block
    EXPECT_EQ(l[0], 0);                   // dark corners, so the blocks do not show
    EXPECT_EQ(l[63], 0);
    for (int i = 64; i < 256; ++i) EXPECT_EQ(l[i], 0);
}

// The zoom blur adds (byte >> 4) - 8 per frame for the whole part at a magnification
// that grows by 0.02 a frame: late in the part one pixel near the centre stays under a
// screen pixel for hundreds of frames, so there a channel changes by at most one step
// or it burns the frame to white blocks; further out, about half the picture darkens,
// so that its bright streaks and bars leave trails that fade.
TEST(Pictures, ZoomBlurPictureIsGentleAtTheCentreAndDarkAroundIt) {
    const std::vector<unsigned char> b = data("black.raw");
    ASSERT_EQ(b.size(), 192000u);
    int dark = 0, bright = 0, outside = 0;
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const int change = (b[64000 * c + 320 * y + x] >> 4) - 8;
                const double r = std::hypot(x + 0.5 - 160, y + 0.5 - 100);
                if (r < 8) {
                    ASSERT_LE(std::abs(change), 1) << "channel " << c << " at " << x << "," << y;
                } else {
                    ++outside;
                    dark += change < 0;
                    bright += change >= 3;
                }
            }
    EXPECT_GT(dark, outside * 9 / 20);
    EXPECT_GT(bright, outside / 10) << "stars and bars to streak";
}

// The ray-cast tunnel shows the grid minus two samples of the halved tunnel texture,
// clamped at 0: the grid must be bright enough that the wall is not mostly black (its
// dark seams and inlays take about a third).
TEST(Pictures, RaycastWallKeepsMostOfTheGridAfterTheSubtraction) {
    const std::vector<unsigned char> grid = data("grid.raw"), stone = unpacked("tunnel.qbx", 65536);
    int black = 0;
    double sum = 0;
    for (int o = 0; o < 65536; ++o) {
        const int v = grid[o] - (stone[(o + 40) & 65535] >> 1) - (stone[(o + 256 * 91 + 13) & 65535] >> 1);
        black += v <= 8;
        sum += std::max(v, 0);
    }
    EXPECT_LT(black, 65536 * 2 / 5);
    EXPECT_GT(sum / 65536, 45.0);
}

// A texture tiles when the step across its wrap-around edge is no larger than the
// largest step between neighbouring columns (rows) inside it (with a little margin:
// hard-edged patterns have seams that fall near an edge by chance). Result: seam / largest.
double seam_ratio(const std::vector<unsigned char>& t, int n, bool across_columns) {
    auto step = [&](int i, int j) {
        double s = 0;
        for (int a = 0; a < n; ++a) s += across_columns ? std::abs(t[a * n + i] - t[a * n + j]) : std::abs(t[i * n + a] - t[j * n + a]);
        return s;
    };
    double largest = 1e-9;
    for (int i = 0; i + 1 < n; ++i) largest = std::max(largest, step(i, i + 1));
    return step(n - 1, 0) / largest;
}

TEST(Pictures, TexturesTileSeamlessly) {
    struct tex {
        const char* name;
        std::vector<unsigned char> plane;
        int n;
    };
    const std::vector<unsigned char> cmap = data("cmap.raw"), plasti = data("plasti.raw");
    const tex textures[] = {
        {"tunnel.qbx", unpacked("tunnel.qbx", 65536), 256},
        {"emap.qbx", unpacked("emap.qbx", 16384), 128},
        {"grid.raw", data("grid.raw"), 256},
        {"cmap.raw green", std::vector<unsigned char>(cmap.begin() + 65536, cmap.begin() + 131072), 256},
        {"plasti.raw blue", std::vector<unsigned char>(plasti.begin() + 32768, plasti.end()), 128},
    };
    for (const tex& t : textures)
        for (bool cols : {true, false}) EXPECT_LE(seam_ratio(t.plane, t.n, cols), 1.25) << t.name << (cols ? " left/right" : " top/bottom");
}

// The metaballs' skin keeps to one hue family (blue leads every texel) with clean
// white highlights, so the balls read as one material and not a candy mosaic.
TEST(Pictures, MetaballSkinIsOneHueFamilyWithHighlights) {
    const std::vector<unsigned char> p = data("plasti.raw");
    ASSERT_EQ(p.size(), 3u * 16384);
    int highlights = 0;
    for (int i = 0; i < 16384; ++i) {
        const int r = p[i], g = p[16384 + i], b = p[32768 + i];
        EXPECT_GE(b + 8, std::max(r, g)) << "texel " << i;
        highlights += std::min({r, g, b}) > 230;
    }
    EXPECT_GT(highlights, 16);
    EXPECT_LT(highlights, 16384 / 12);
}

// The plasmas add the title to every channel, which can only brighten: the letters
// are solid, saturating to white over any plasma, and a pixel on a letter's edge has,
// within four pixels, one that adds almost nothing, the dark ring that keeps the
// letter's shape where the plasma runs near white (all but the tips of the narrow
// notches between strokes).
TEST(Pictures, TitleLettersAreSolidWithADarkRing) {
    const std::vector<unsigned char> t = data("image1.raw");
    ASSERT_EQ(t.size(), 64000u);
    int letters = 0, ringed = 0;
    for (int y = 4; y < 196; ++y)
        for (int x = 4; x < 316; ++x) {
            const int o = 320 * y + x;
            if (t[o] < 100 || std::min({t[o - 1], t[o + 1], t[o - 320], t[o + 320]}) >= 100) continue;
            // The sun low on the right, in its halo, is no letter.
            if (x >= 195 && y >= 75) continue;
            ++letters;
            int darkest = 255;
            for (int dy = -4; dy <= 4; ++dy)
                for (int dx = -4; dx <= 4; ++dx) darkest = std::min<int>(darkest, t[320 * (y + dy) + x + dx]);
            ringed += darkest <= 24;
        }
    EXPECT_GT(letters, 800) << "edge pixels";
    EXPECT_GT(ringed, letters * 97 / 100);
    EXPECT_GT(std::count(t.begin(), t.end(), 255), 1500) << "pixels of solid letter";
    // The plasma's channel sums reach -3 (the wave tables have negative entries) and
    // are stored as their low 8 bits: the title lifts every pixel clear of that.
    EXPECT_GE(*std::min_element(t.begin(), t.end()), 3);
}

}  // namespace
