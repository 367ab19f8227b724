// The preload over the generated data: what it leaves in memory, and its fatal block
// for a missing picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine3d/universes.h"
#include "main/portraits.h"
#include "main/preload.h"
#include "main/shared_tables.h"
#include "platform/command/options.h"
#include "program_run.h"
#include "show_output.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

bool have_data() { return fs::exists(fs::path(QUILLON_DATA_DIR) / "quillon.xm") && fs::exists(fs::path(QUILLON_DATA_DIR) / "FACE.OS"); }

}  // namespace

TEST(Preload, BuildsEveryBufferFromTheData) {
    if (!have_data()) GTEST_SKIP() << "no generated data in " << QUILLON_DATA_DIR;
    // Saved and put back after the preload, so a change of directory in there can't affect the
    // relative paths of later tests.
    const fs::path cwd = fs::current_path();
    g_options.headless = true;
    g_options.nosound = true;
    testing::internal::CaptureStdout();
    preload(QUILLON_DATA_DIR);
    const std::string out = testing::internal::GetCapturedStdout();
    fs::current_path(cwd);

    EXPECT_EQ(out, show::music_line + show::loader_banner);
    EXPECT_EQ(std::memcmp(textorg, tex, 65536), 0);
    // Row 100, column 160 of a table 320 wide; the 256-wide tables below are sampled at row 128,
    // column 128.
    EXPECT_EQ(map[320 * 100 + 160], -32287);
    EXPECT_EQ(map1[256 * 128 + 128], 1310944);
    EXPECT_EQ(stab1[0], 384);
    EXPECT_EQ(lmap[256 * 128 + 128], 128);
    EXPECT_EQ(water[1], water[0] + 64000);
    // The second water buffer directly follows the first, so one run of 128000 bytes covers both.
    for (int i = 0; i < 128000; ++i) ASSERT_EQ(water[0][i], 0);
    for (int i = 0; i < 192000; ++i) ASSERT_EQ(buffer1[i], 0);

    for (int s = 0; s < 9; ++s) {
        const sprdata& spr = sprites[s];
        ASSERT_EQ(spr.dim_x, portraits[s].dim_x);
        EXPECT_EQ(spr.pos_x, portraits[s].pos_x);
        EXPECT_EQ(spr.pos_y, portraits[s].pos_y);
        EXPECT_EQ(spr.dim_y, 0);
        // Levels lie back to back in one block, dim_x * 144 bytes each: at a width of 100, level 2
        // starts 28800 bytes in. The height is a constant here because dim_y is expected to be 0.
        const int level = spr.dim_x * 144;
        for (int k = 0; k < 30; ++k) EXPECT_EQ(spr.data[k], spr.data[0] + k * level);
        std::vector<unsigned char> again(level, 0);
        // Level 29 is the source: blurring it once must give level 28 byte for byte.
        blurlevel(spr.data[29], again.data(), spr.dim_x);
        EXPECT_EQ(std::memcmp(again.data(), spr.data[28], level), 0) << "sprite " << s;
        // An all-black picture could pass the blur comparison, so some light is required too.
        long bright = 0;
        for (int i = 0; i < level; ++i) bright += spr.data[29][i];
        EXPECT_GT(bright, 0) << "sprite " << s << " loaded black";
    }
    EXPECT_GT(scenabarca.num_object, 0);
    EXPECT_GT(scenalogo.num_object, 0);
    EXPECT_GT(scenamorph.num_object, 0);
}

TEST(Preload, MissingPictureIsFatal) {
    if (!have_data()) GTEST_SKIP() << "no generated data in " << QUILLON_DATA_DIR;
    const temp_dir scratch("quillon-preload");
    const fs::path& dir = scratch.path;
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "config");
    // Everything but one picture is copied, so that picture is the only difference from a complete
    // data directory.
    for (const auto& e : fs::directory_iterator(QUILLON_DATA_DIR))
        if (e.path().filename() != "sobtu.raw") fs::copy_file(e.path(), dir / "data" / e.path().filename());
    // Run as a separate process, since the error ends the program; the empty config directory
    // keeps the user's own settings out.
    const program_output r =
        run_program(dir, "--headless --nosound --data data", "XDG_CONFIG_HOME=" + shell_quote((dir / "config").string()));
    const std::string& out = r.out;
    ASSERT_NE(r.status, -1);
    EXPECT_EQ(r.status, 1);
    const std::string tail = "-- qbx DemoSystem Error:\n * File decompression failed\n";
    // Checked first because the subtraction below is unsigned and would wrap on shorter output,
    // making substr throw.
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_NE(out.find(" | --Loader System--   \n"), std::string::npos);
}
