// How the generated pictures read once the effects turn them into frames: each effect
// runs on the show's own data for the length of its part, and a few of its frames are
// measured. The limits were set from the data as designed, with a margin, so that a
// change to the generators that spoils a picture (the zoom blur clipping to white, the
// bump relief wrapping the light map into speckle, a tunnel wall turning flat or
// black, the dune lights merging into a band, the title dissolving into its plasma,
// the logo's metal going pastel) fails here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "effect_frame.h"
#include "engine3d/projection.h"
#include "engine3d/universes.h"
#include "fx/bump_tunnel.h"
#include "fx/dune.h"
#include "fx/metaballs.h"
#include "fx/raycast_tunnel.h"
#include "fx/voxel.h"
#include "fx/water.h"
#include "fx/zoom_blur.h"
#include "main/portraits.h"
#include "main/preload.h"
#include "main/shared_tables.h"
#include "res/loaders.h"
#include "scene_harness.h"
#include "scenes/face_morph.h"
#include "scenes/logo.h"
#include "tools/datagen/voxel_flight.h"
#include "tools/qdata/picture_measures.h"

namespace {

picture_measures measure_frame(const unsigned char* f) { return measure_picture(f, f + 64000, f + 128000, 64000, 1); }

// Frames n - 1 and n for each checked frame n: the one before is kept, so that the
// check can tell how the picture moved.
struct frame_pairs {
    std::vector<int> at, frames;
    std::vector<unsigned char> before;
    explicit frame_pairs(std::vector<int> checked) : at(std::move(checked)) {
        for (int n : at) frames.insert(frames.end(), {n - 1, n});
    }
    // True at a checked frame; at the frame before one, keeps p.
    bool checked(int n, const unsigned char* p) {
        if (std::find(at.begin(), at.end(), n) != at.end()) return true;
        before.assign(p, p + 192000);
        return false;
    }
    // The mean change of every byte since the frame before.
    double change(const unsigned char* p) const {
        double sum = 0;
        for (int i = 0; i < 192000; ++i) sum += std::abs(p[i] - before[i]);
        return sum / 192000;
    }
};

// The shared inputs of the tunnels, as the preload makes them from the data files.
struct DataLooks : ::testing::Test {
    effect_frame f;
    std::vector<unsigned char> texbuf = std::vector<unsigned char>(131072, 0), org = std::vector<unsigned char>(65536, 0);
    std::vector<unsigned char> emapbuf = std::vector<unsigned char>(16384, 0), lensbuf = std::vector<unsigned char>(256, 0);
    std::vector<unsigned char> work = std::vector<unsigned char>(192000, 0), tmap = std::vector<unsigned char>(131072, 0);
    std::vector<int> mapbuf = std::vector<int>(64000, 0), map1buf = std::vector<int>(65536, 0);
    char start[4096] = {};

    void SetUp() override {
        ASSERT_NE(getcwd(start, sizeof start), nullptr);
        ASSERT_EQ(chdir(QUILLON_DATA_DIR), 0);
        calcsincos();
        calclmap();
        loadraw(256, 256, texbuf.data() + 65536, "grid.raw");
        loadqbx(256, 256, texbuf.data(), "tunnel.qbx");
        std::copy(texbuf.begin(), texbuf.begin() + 65536, org.begin());
        loadqbx(128, 128, emapbuf.data(), "emap.qbx");
        loadraw(16, 16, lensbuf.data(), "luceuni.raw");
        calcmap(mapbuf.data());
        calcmap1(map1buf.data());
        tex = texbuf.data();
        textorg = org.data();
        emap1 = emapbuf.data();
        lens = lensbuf.data();
        buffer = work.data();
        textmap = tmap.data();
        map = mapbuf.data();
        map1 = map1buf.data();
    }
    void TearDown() override {
        tex = textorg = emap1 = lens = buffer = textmap = nullptr;
        map = map1 = nullptr;
        ASSERT_EQ(chdir(start), 0);
    }
    // Runs an effect for `frames` presented frames, calling `look` after the listed ones.
    static void run(void (*effect)(), int frames, std::vector<int> at, std::function<void(int)> look) {
        static std::vector<int> wanted;
        static std::function<void(int)> call;
        wanted = std::move(at);
        call = std::move(look);
        effect_frame::stop_after = frames;
        effect_frame::on_present = [] {
            const int n = effect_frame::presented + 1;
            for (int w : wanted)
                if (w == n) call(n);
        };
        effect();
        effect_frame::on_present = nullptr;
    }
};

// The part is 1344 frames at 70 a second; by its end the zoom has reached 27.9. Its
// frames stay colourful streaks and bars on dark ground, bright enough to carry the
// part, burn little to white even at the end, and keep moving; from the middle of the
// part the top left corner, where the blur's grid of blocks stands still, stays calm
// instead of breaking into blocks.
TEST_F(DataLooks, ZoomBlurStaysColourfulUnclippedAndMovingToTheEndOfItsPart) {
    frame_pairs pairs({150, 300, 700, 1200, 1340});
    run(zblur, 1344, pairs.frames, [&](int n) {
        const unsigned char* p = f.frame();
        if (!pairs.checked(n, p)) return;
        const double change = pairs.change(p);
        // Mean step between neighbours in the 64x40 corner, every channel.
        double corner = 0;
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 64; ++x) {
                    const unsigned char* q = p + 64000 * c + 320 * y + x;
                    corner += std::abs(q[1] - q[0]) + std::abs(q[320] - q[0]);
                }
        corner /= 3 * 40 * 64 * 2;
        const picture_measures m = measure_frame(p);
        std::printf("zblur frame %d: colourfulness %.1f, black %.1f%%, at 255 %.1f%%, mean %.1f, change %.2f, "
                    "corner step %.2f\n",
                    n, m.colourfulness, 100 * m.black, 100 * m.clipped, m.mean, change, corner);
        EXPECT_LT(m.clipped, 0.05) << "frame " << n;
        EXPECT_GT(m.colourfulness, 60.0) << "frame " << n;
        EXPECT_GT(m.mean, 35.0) << "frame " << n;
        EXPECT_LT(m.mean, 90.0) << "frame " << n;
        // Early the corner shows fine streaks; from the middle of the part on, the
        // blocks are a tenth of the screen wide, and what the corner keeps of them shows.
        if (n >= 700) {
            EXPECT_LT(corner, 2.5) << "frame " << n;
        }
        // Late, one picture pixel stays under a screen pixel for hundreds of frames:
        // the bars run slowly, but never stop.
        EXPECT_GT(change, n <= 300 ? 0.3 : 0.05) << "frame " << n;
    });
}

// The light map is read at the pixel's place shifted by four times the relief's slope,
// masked to 256: a slope of 32 height steps or more between neighbours throws the
// lookup into the next copy of the spot (speckle). The texture sum is not saturated
// either, so the overlay must stay below 128.
TEST_F(DataLooks, BumpTunnelReliefDoesNotWrapTheLightMap) {
    // Each frame's relief depends on the frame counter alone, so the frames of the
    // part are made directly, as the effect makes them.
    scaletunneltex();
    int worst = 0;
    double mean_relief = 0;
    int frames = 0;
    for (int cnt : {1, 199, 399, 599, 799, 999, 1199, 1399, 1599}) {
        dotunn(map, tex, cnt, buffer);
        smooth8(buffer);
        const unsigned char* h = buffer;
        int wraps = 0;
        double slope = 0;
        for (int o = 320; o < 199 * 320; ++o) {
            const int gx = 4 * (h[o - 1] - h[o + 1]), gy = 4 * (h[o - 320] - h[o + 320]);
            wraps += std::abs(gx) >= 128 || std::abs(gy) >= 128;
            slope += std::abs(gx) + std::abs(gy);
        }
        std::printf("tunnelfx frame %d: %d pixels wrap the light map, mean slope %.1f\n", cnt + 1, wraps, slope / (198 * 320));
        worst = std::max(worst, wraps);
        mean_relief += slope / (198 * 320);
        ++frames;
    }
    EXPECT_LT(worst, 64000 / 64) << "under 1.6% of the pixels in any frame";
    EXPECT_GT(mean_relief / frames, 24.0) << "but the wall has relief to light";
    double overlay = 0;
    for (int i = 0; i < 16384; ++i) {
        ASSERT_LT(emapbuf[i], 128) << i;
        overlay += emapbuf[i];
    }
    std::printf("tunnelfx overlay: mean %.1f\n", overlay / 16384);
    EXPECT_GT(overlay / 16384, 25.0) << "a dim room behind the lights, not a black one";
}

// The wall as drawn (rows 0..191, columns 0..311, fog included): its brightness must
// vary across the frame, near the wall and looking down the tunnel alike, and the
// black of the frames and of the tunnel texture eating the grid must not take over.
// Close to the wall the texture is magnified and scrolls every frame, so it must not
// boil: the camera turns the picture by a pixel or two a frame, which any crisp wall
// shows as change, but a pixel whose value is found nowhere within two pixels of it in
// the frame before has changed in place.
TEST_F(DataLooks, RaycastTunnelWallHasContrastLittleBlackAndDoesNotBoil) {
    frame_pairs pairs({168, 336, 504, 672, 840, 1008, 1176, 1342});
    const std::vector<unsigned char>& before = pairs.before;
    double boil_sum = 0;
    run(djtunfx, 1344, pairs.frames, [&](int n) {
        const unsigned char* p = f.frame();
        if (!pairs.checked(n, p)) return;
        double s = 0, s2 = 0, change = 0, boil = 0;
        int black = 0, count = 0;
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 312; ++x) {
                const int i = 320 * y + x;
                const double l = 0.3 * p[i] + 0.59 * p[64000 + i] + 0.11 * p[128000 + i];
                s += l;
                s2 += l * l;
                black += l < 16;
                ++count;
                int nearest = 3 * 255;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const int yy = std::clamp(y + dy, 0, 191), xx = std::clamp(x + dx, 0, 311), j = 320 * yy + xx;
                        int d = 0;
                        for (int c = 0; c < 3; ++c) d += std::abs(p[64000 * c + i] - before[64000 * c + j]);
                        nearest = std::min(nearest, d);
                    }
                for (int c = 0; c < 3; ++c) change += std::abs(p[64000 * c + i] - before[64000 * c + i]);
                boil += nearest;
            }
        const double mean = s / count, sd = std::sqrt(s2 / count - mean * mean);
        change /= 3.0 * count;
        boil /= 3.0 * count;
        boil_sum += boil;
        std::printf("djtunfx frame %d: luminance mean %.1f, spread %.1f, black %.1f%%, change %.1f, in place %.2f\n", n, mean,
                    sd, 100.0 * black / count, change, boil);
        EXPECT_GT(sd, 55.0) << "frame " << n;
        EXPECT_LT(black, count * 2 / 5) << "frame " << n;
        EXPECT_GT(mean, 65.0) << "frame " << n;
    });
    EXPECT_LT(boil_sum / pairs.at.size(), 7.0) << "mean change in place from one frame to the next";
}

// At full spread (cnt1 256, frames 257 and 773) the particles must read as separate
// lights: the tunnel under them stays dark enough for the additive light to show, and
// little of the frame saturates to white.
TEST_F(DataLooks, DuneLightsStaySeparateOverTheTunnel) {
    run(dune, 1371, {2, 257, 520, 773}, [&](int n) {
        const unsigned char* p = f.frame();
        int white = 0;
        for (int i = 0; i < 64000; ++i) white += p[i] == 255 && p[64000 + i] >= 250;
        const picture_measures m = measure_frame(p);
        std::printf("dune frame %d: %.1f%% near white, colourfulness %.1f, mean %.1f\n", n, 100.0 * white / 64000, m.colourfulness, m.mean);
        EXPECT_LT(white, 64000 / 50) << "frame " << n;
        EXPECT_LT(m.mean, 110.0) << "frame " << n;
        // The three layers of the wall differ in colour weight: a wall of contrast
        // gives them colour.
        if (n == 257 || n == 773) {
            EXPECT_GT(m.colourfulness, 32.0) << "frame " << n;
        }
    });
}

// The voxel landscape's colour map is baked along the flight as the data generator
// models it: its plasma heights, camera and visible points must be the effect's, frame
// for frame, or the light baked into the map falls beside the hills.
struct VoxelLooks : DataLooks {
    std::vector<unsigned char> heightbuf = std::vector<unsigned char>(65793, 0), colourbuf = std::vector<unsigned char>(197379, 0);
    void SetUp() override {
        DataLooks::SetUp();
        loadraw(256, 768, colourbuf.data(), "cmap.raw");
        hmap = heightbuf.data();
        cmap = colourbuf.data();
    }
    void TearDown() override {
        hmap = cmap = nullptr;
        DataLooks::TearDown();
    }
    // Whether the effect's height map holds the model's heights.
    static bool same_heights(const voxel_flight::heights& m) { return std::equal(m.h.begin(), m.h.end(), hmap); }
};

TEST_F(VoxelLooks, ColourMapIsBakedAlongTheEffectsOwnFlight) {
    const voxel_flight::tables t;
    voxel_flight::heights m;
    int checked = 0;
    run(voxelfx, 1300, {2, 600, 1300}, [&](int n) {
        m.plasma(t, n - 1);
        EXPECT_TRUE(same_heights(m)) << "frame " << n;
        // Every column drawn up to the row the model's visible points reach, and not
        // a row further.
        std::vector<int> top(320, 199);
        voxel_flight::frame_samples(m, voxel_flight::camera(n - 1), [&](const voxel_flight::sample& s) { top[s.column] -= s.rows; });
        for (int x = 0; x < 320; ++x) {
            const auto drawn = [&](int y) { return f.red(x, y) || f.green(x, y) || f.blue(x, y); };
            for (int y = 0; y <= top[x]; ++y) ASSERT_FALSE(drawn(y)) << "frame " << n << " column " << x << " row " << y;
            if (top[x] < 199) {
                ASSERT_TRUE(drawn(top[x] + 1)) << "frame " << n << " column " << x;
            }
        }
        ++checked;
    });
    EXPECT_EQ(checked, 3);
}

// Over the whole part the landscape is lit by the hills it is drawn on at that moment
// (a sunlit flank bright, a flank turned from the sun dark), colourful, bright enough
// against the black sky, and calm from one frame to the next.
TEST_F(VoxelLooks, LandscapeIsLitByTheHillsItIsOnColourfulAndCalm) {
    const voxel_flight::tables t;
    voxel_flight::heights m;
    std::vector<int> at;
    for (int k = 0; k < 16; ++k) at.push_back(100 + 100 * k);
    frame_pairs pairs(at);
    double change_sum = 0, lit_sum = 0;
    run(voxelfx, 1613, pairs.frames, [&](int n) {
        const unsigned char* p = f.frame();
        if (!pairs.checked(n, p)) return;
        const double change = pairs.change(p);
        change_sum += change;
        m.plasma(t, n - 1);
        // Brightness at the top of each span against how squarely the flank there
        // faces the sun, weighted by the span's length.
        std::vector<int> top(320, 199);
        double sw = 0, sl = 0, sf = 0, sll = 0, sff = 0, slf = 0;
        voxel_flight::frame_samples(m, voxel_flight::camera(n - 1), [&](const voxel_flight::sample& s) {
            top[s.column] -= s.rows;
            const int o = 320 * (top[s.column] + 1) + s.column;
            const double lum = 0.3 * p[o] + 0.59 * p[64000 + o] + 0.11 * p[128000 + o];
            const double gx = m.at(s.px + 65536, s.py) - m.at(s.px - 65536, s.py);
            const double gy = m.at(s.px, s.py + 65536) - m.at(s.px, s.py - 65536);
            const double facing = gx * voxel_flight::sun_x + gy * voxel_flight::sun_y;
            const double w = s.rows;
            sw += w;
            sl += w * lum;
            sf += w * facing;
            sll += w * lum * lum;
            sff += w * facing * facing;
            slf += w * lum * facing;
        });
        const double ml = sl / sw, mf = sf / sw;
        const double lit = (slf / sw - ml * mf) / std::sqrt((sll / sw - ml * ml) * (sff / sw - mf * mf));
        int ground = 0;
        double ground_sum = 0;
        for (int i = 0; i < 64000; ++i)
            if (p[i] || p[64000 + i] || p[128000 + i]) {
                ++ground;
                ground_sum += (p[i] + p[64000 + i] + p[128000 + i]) / 3.0;
            }
        const picture_measures mm = measure_frame(p);
        std::printf("voxelfx frame %d: light follows the slope %.2f, ground mean %.1f over %.0f%%, colourfulness %.1f, change %.2f\n", n, lit,
                    ground_sum / ground, 100.0 * ground / 64000, mm.colourfulness, change);
        lit_sum += lit;
        EXPECT_GT(ground_sum / ground, 45.0) << "frame " << n;
        EXPECT_GT(mm.colourfulness, 35.0) << "frame " << n;
    });
    EXPECT_GT(lit_sum / at.size(), 0.45) << "mean correlation of brightness and the flank's facing the sun";
    EXPECT_LT(change_sum / at.size(), 4.5) << "mean change from one frame to the next";
}

// The title that both plasmas add, as the metaballs' plasma shows it through the part.
// Adding only brightens, so a letter reads where it stands out from the ring round it:
// each letter pixel is paired with the ring pixel three steps away, and their
// luminances must differ clearly, over the plasma of frames across the whole part (the
// flash frames of each cycle aside). The screen must not wash out either.
struct TitleLooks : ::testing::Test {
    scene_test::harness h;
    std::vector<unsigned char> picture = std::vector<unsigned char>(64000);
    unsigned char* saved_envlogo = envlogo;
    char start[4096] = {};
    void SetUp() override {
        ASSERT_NE(getcwd(start, sizeof start), nullptr);
        ASSERT_EQ(chdir(QUILLON_DATA_DIR), 0);
        calcsincos();
        tables();
        loadraw(320, 200, picture.data(), "image1.raw");
        envlogo = picture.data();
    }
    void TearDown() override {
        envlogo = saved_envlogo;
        ASSERT_EQ(chdir(start), 0);
    }
    static double luminance(const unsigned char* f, int i) { return 0.3 * f[i] + 0.59 * f[64000 + i] + 0.11 * f[128000 + i]; }
};

TEST_F(TitleLooks, BlobsTitleStandsOutOfItsRingOverThePlasma) {
    std::vector<int> pairs;   // letter offset, ring offset
    for (int y = 3; y < 197; ++y)
        for (int x = 3; x < 317; ++x) {
            const int i = 320 * y + x;
            // The horizon's bright line below the letters is no letter.
            if (picture[i] < 200 || (y > 140 && y < 152)) continue;
            for (int d : {3, -3, 960, -960})
                if (picture[i + d] <= 5) pairs.insert(pairs.end(), {i, i + d});
        }
    ASSERT_GT(pairs.size(), 1000u) << "the title has letters with rings round them";
    double worst = 1, sum = 0, brightest = 0;
    int frames = 0;
    // Frame n of the part draws its plasma with phases 400 - 4n, -300 + 2n, 100 - n;
    // the 18th frame of each 36-frame cycle is far from its flash.
    for (int n = 18; n <= 1368; n += 36) {
        fx::plasmalogo(400 - 4 * n, -300 + 2 * n, 100 - n);
        const unsigned char* f = vesabuffer;
        int distinct = 0;
        for (std::size_t p = 0; p < pairs.size(); p += 2) distinct += luminance(f, pairs[p]) - luminance(f, pairs[p + 1]) >= 24;
        const double share = distinct / (pairs.size() / 2.0);
        const double mean = measure_frame(f).mean;
        worst = std::min(worst, share);
        brightest = std::max(brightest, mean);
        sum += share;
        ++frames;
    }
    std::printf("blobsfx title: letters clear of their ring %.1f%% on average, %.1f%% at worst; brightest frame mean %.1f\n",
                100 * sum / frames, 100 * worst, brightest);
    EXPECT_GT(sum / frames, 0.95);
    EXPECT_GT(worst, 0.83);
    EXPECT_LT(brightest, 203.0) << "the title and its sun do not wash the plasma out";
}

// The logo mirrors the plasma's corner: to read as polished chrome rather than pastel
// plastic that takes every colour of the plasma, it needs strong lights (the sun it
// mirrors along the crest of its tube) shading to darker flanks (the plasma round the
// sun, lowered by the logo's texture), and once it has settled, the closing title's
// colours: cool above its middle, warm below, whatever colour the plasma takes. Its
// pixels (those that differ from the plasma drawn under it) are measured while it
// tumbles and while it turns into its pose.
TEST_F(TitleLooks, LogoIsShadedChromeCoolAboveAndWarmBelow) {
    loaduniverse(&scenalogo, "LOGO.DAT", "LOGO.OS");
    std::vector<unsigned char> env(logo_envmap_bytes, 0), under(192000);
    logostate s;
    logo_setup(&s, env.data());
    double s1 = 0, s2 = 0, count = 0, dark = 0, light = 0;
    double cool_top = 0, top = 0, warm_foot = 0, foot = 0;
    for (int n = 1; n <= 1060; ++n) {
        logo_plasma(&s, vesabuffer);
        if (n <= 527) logo_tumble(&s);
        else logo_settle(&s);
        const bool measured = n % 53 == 0;
        if (measured) std::copy(vesabuffer, vesabuffer + 192000, under.begin());
        draw_object(&s.alias, scenalogo.camera);
        if (!measured) continue;
        const bool settled = s.bx && s.by && s.bz;
        for (int i = 0; i < 64000; ++i) {
            const unsigned char *r = vesabuffer + i, *b = vesabuffer + 128000 + i;
            if (*r == under[i] && vesabuffer[64000 + i] == under[64000 + i] && *b == under[128000 + i]) continue;
            const double l = luminance(vesabuffer, i);
            s1 += l;
            s2 += l * l;
            light += l > 180;
            dark += l < 70;
            ++count;
            if (settled && i < 320 * 80) cool_top += *b - *r, ++top;
            if (settled && i >= 320 * 120) warm_foot += *r - *b, ++foot;
        }
    }
    ASSERT_GT(count, 20 * 3000.0) << "the logo covers the screen's middle";
    ASSERT_GT(top, 3 * 2000.0) << "settled frames were measured";
    ASSERT_GT(foot, 3 * 2000.0);
    const double mean = s1 / count, spread = std::sqrt(s2 / count - mean * mean);
    std::printf("logo metal: luminance mean %.1f, spread %.1f, light %.1f%%, dark %.1f%%; settled: blue over red %.1f "
                "above, red over blue %.1f below\n",
                mean, spread, 100 * light / count, 100 * dark / count, cool_top / top, warm_foot / foot);
    EXPECT_GT(spread, 60.0) << "shaded from its lit crest to its dark flanks";
    EXPECT_GT(light / count, 0.15);
    EXPECT_GT(dark / count, 0.15);
    EXPECT_GT(cool_top / top, 15.0) << "sky blue above its middle";
    EXPECT_GT(warm_foot / foot, 40.0) << "warm orange below";
}

// The morphing head through one cycle of its eight faces, rocking as in the show: a
// large head (a portrait, not a small egg on black), lit warm skin and hair that keep
// their colours, with nothing burnt to white.
TEST_F(TitleLooks, FaceMorphHeadIsLargeWarmAndUnclipped) {
    loaduniverse(&scenamorph, "FACE.DAT", "FACE.OS");
    morphstate s;
    facemorph_setup(&s);
    double cover = 0, warm = 0, clipped = 0, lum = 0, frames = 0;
    for (int n = 1; n <= 320; ++n) {
        std::fill(dest_3d, dest_3d + 192000, 0);
        facemorph_step(&s);
        draw_object(&s.alias, scenamorph.camera);
        if (n % 10 != 0) continue;
        const unsigned char* f = dest_3d;
        int head = 0;
        for (int i = 0; i < 64000; ++i) {
            if (f[i] == 0 && f[64000 + i] == 0 && f[128000 + i] == 0) continue;
            ++head;
            warm += f[i] > f[128000 + i] + 20;
            clipped += f[i] == 255 || f[64000 + i] == 255 || f[128000 + i] == 255;
            lum += luminance(f, i);
        }
        cover += head;
        ++frames;
    }
    std::printf("facemorph head: %.1f%% of the screen, warm %.1f%%, clipped %.2f%%, luminance %.1f\n", 100 * cover / (frames * 64000),
                100 * warm / cover, 100 * clipped / cover, lum / cover);
    EXPECT_GT(cover / (frames * 64000), 0.21) << "the head fills a good part of the screen";
    EXPECT_GT(warm / cover, 0.85) << "skin and hair warm, not grey";
    EXPECT_LT(clipped / cover, 0.01) << "nothing glares to white";
    EXPECT_GT(lum / cover, 90.0) << "lit";
    EXPECT_LT(lum / cover, 170.0) << "not washed out";
}

}  // namespace

// The portraits' phase of the water, without its rain: every 59 frames a plate is pressed
// into the latest heights, the way the effect does it, and the surface runs on through
// the calm. The view shifts the bed by three sixteenths of the height, so heights above
// 600 move it by more than a hundred pixels; bold, glowing plates kept some 1600 cells
// that high in every frame, the water climbing into pale plateaus with banded rims.
TEST_F(DataLooks, SinkingNamePlatesSpreadAsRipplesNotPlateaus) {
    std::vector<std::vector<unsigned char>> plates;
    for (const portrait& p : portraits) {
        plates.emplace_back(static_cast<std::size_t>(p.dim_x) * 3 * portrait_rows);
        loadraw(p.dim_x, 3 * portrait_rows, plates.back().data(), p.file);
    }
    std::vector<int> a(64000, 0), b(64000, 0);
    int* latest = a.data();
    int* before = b.data();
    long high = 0;
    int peak = 0;
    constexpr int frames = 531 + 410;   // the portraits, then the calm until its cue
    for (int f = 0; f < frames; ++f) {
        dowater(latest, before);
        for (int i = 4801; i <= 59200; ++i) {
            peak = std::max(peak, before[i]);
            high += before[i] > 600;
        }
        std::swap(latest, before);
        if (f < 531 && f % 59 == 58) {
            const portrait& p = portraits[f / 59];
            putsprite32water(p.pos_x, p.pos_y, p.dim_x, portrait_rows, plates[f / 59].data(), latest);
        }
    }
    std::printf("sinking plates: peak height %d, %.0f cells above 600 a frame\n", peak, double(high) / frames);
    EXPECT_LT(high / frames, 150);
    EXPECT_LT(peak, 1600);
}
