// The whole program, headless: the screen-mode fallbacks with their messages, exit
// statuses and screens, seen from outside as a user would (stdout, PNG shots).
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "program_run.h"
#include "sanitized_build.h"
#include "show_output.h"

namespace fs = std::filesystem;

namespace {

// The generated data when it is there; else an empty directory, with which only a
// program whose preload needs no files gets past the loader.
std::string data_dir(const fs::path& scratch) {
    // The one file quillon.xm stands for the whole generated set.
    if (fs::exists(fs::path(QUILLON_DATA_DIR) / "quillon.xm")) return QUILLON_DATA_DIR;
    fs::create_directories(scratch / "data");
    return (scratch / "data").string();
}

// Pixel (x, y) of a screenshot as "r,g,b".
std::string shot_pixel(const fs::path& file, int x, int y, int* width = nullptr, int* height = nullptr) {
    png_image image{};
    // libpng's simplified reader refuses an image whose version is not set, so this comes before
    // the first call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return "unreadable";
    // Reading the header fills in the file's own format; setting it here, before the size is
    // computed and the pixels are read, makes libpng convert to three bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> px(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) return "unreadable";
    // The sizes are written only after a full read, so a caller that starts them at 0 still sees 0
    // for an unreadable file.
    if (width) *width = static_cast<int>(image.width);
    if (height) *height = static_cast<int>(image.height);
    // Rows are packed without padding, so pixel (5, 2) of a 320 wide picture starts at (2 * 320 +
    // 5) * 3 = 1935. The caller has to keep x and y inside the picture.
    const unsigned char* p = px.data() + (static_cast<size_t>(y) * image.width + x) * 3;
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

// Returns the highest grey level among the first w * h pixels, or -1 when the file can't be read,
// which keeps that apart from 0 for all black.
int brightest(const fs::path& file, int w, int h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return -1;
    image.format = PNG_FORMAT_GRAY;
    std::vector<unsigned char> px(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) return -1;
    int best = 0;
    // The second bound stops the loop at the end of the buffer if the caller's size is larger than
    // the picture.
    for (int i = 0; i < w * h && i < static_cast<int>(px.size()); ++i) best = std::max<int>(best, px[i]);
    return best;
}

class Driver : public ::testing::Test {
protected:
    fs::path scratch;
    void SetUp() override {
        scratch = fs::temp_directory_path() /
                  ("quillon-driver-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left, so that old shots are not
        // taken for new ones.
        fs::remove_all(scratch);
        fs::create_directories(scratch);
    }
    void TearDown() override { fs::remove_all(scratch); }

    // The show on a card with modes; with whole false it is stopped once shot 8 is there.
    program_output show(const std::string& modes, const std::string& extra_shots = "", bool whole = true,
                        const std::string& version = "0200") {
        // The pictures go to "shots", the directory in which shot() looks for them; the two names
        // have to agree.
        std::string args = "--headless --nosound --data " + shell_quote(data_dir(scratch)) + " --vbe-modes " +
                           shell_quote(modes) + " --vbe-version " + version + " --out shots";
        if (!extra_shots.empty()) args += " --shots " + extra_shots;
        // Stopping early depends on shot 8 being written, so a caller that passes false has to
        // list 8 among the shots. With no shots listed the show runs to its end in either case.
        if (whole || extra_shots.empty()) return run_program(scratch, args);
        return run_program_until(scratch, args, shot(8));
    }
    fs::path shot(int n) {
        char name[32];
        // Six digits with leading zeros: shot 8 is shot-000008.png.
        std::snprintf(name, sizeof name, "shot-%06d.png", n);
        return scratch / "shots" / name;
    }
};

using show::vesa_line;

// An error before the Vesa line means the program failed before it came to the screen, which is
// what missing data does. It is a macro because GTEST_SKIP returns from the function it stands in,
// which has to be the test itself.
#define SKIP_WITHOUT_DATA(r)                                                                  \
    if ((r).out.find("-- qbx DemoSystem Error:") != std::string::npos &&                     \
        (r).out.find(vesa_line) == std::string::npos)                                        \
    GTEST_SKIP() << "the data files are not generated yet (" << QUILLON_DATA_DIR << ")"

TEST_F(Driver, NoUsableModeEndsWithTheTwoLineErrorAndStatusOne) {
    // Each list comes close to a usable mode without having one: the right size at 16 or 15 bits,
    // 32 bits at 800x600, 320x200x32 marked nolfb, and 640x480 at 24 bits.
    for (const char* modes : {"320x200x16,320x200x15,800x600x32", "320x200x32:nolfb,640x480x24"}) {
        SCOPED_TRACE(modes);
        program_output r = show(modes);
        SKIP_WITHOUT_DATA(r);
        EXPECT_EQ(r.status, 1);
        std::string tail = vesa_line + show::no_mode_error;
        // If the output were shorter than the tail, the subtraction below would wrap round and
        // substr would throw.
        ASSERT_GE(r.out.size(), tail.size()) << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
        EXPECT_EQ(r.out.find(show::music_line), 0u) << r.out;
    }
}

TEST_F(Driver, CardsTheDriverRefusesGiveTheVesaBlock) {
    struct {
        const char* modes;
        const char* version;
        const char* line;
    } cases[] = {
        {"320x200x32", "0102", " * Vesa 2 required\n"},
        {"320x200x32", "0201", " * Vesa 2 required\n"},
        {"none", "0200", " * Vesa 'Stub' implementation found\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // The empty shot list and the true are the defaults, spelled out only to reach the version
        // argument.
        program_output r = show(c.modes, "", true, c.version);
        SKIP_WITHOUT_DATA(r);
        EXPECT_EQ(r.status, 1);
        std::string tail = vesa_line + "-- Vesa 2.0 Error:\n" + c.line;
        ASSERT_GE(r.out.size(), tail.size()) << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
    }
}

TEST_F(Driver, BestModeBlursAndTheShowEndsWithTheBanner) {
    if (sanitized) GTEST_SKIP() << "a whole show is too slow under the sanitizers; the release tree runs it";
    // The usable modes are listed with 640x480 first, yet the shots have to be 320x200, so the
    // order of the list must not decide.
    program_output r = show("640x480x32,320x200x24,320x200x32", "1,2,3,4");
    SKIP_WITHOUT_DATA(r);
    EXPECT_EQ(r.status, 0) << r.out;
    size_t at = r.out.find(vesa_line);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Sorry"), std::string::npos);
    EXPECT_TRUE(r.out.ends_with(show::closing_banner)) << r.out;
    // Frame 1 is either averaged with three black frames or a fade starting from black:
    // never brighter than a quarter.
    int w = 0, h = 0;
    // Called for the size only; the pixel itself is not used.
    shot_pixel(shot(1), 0, 0, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    // A quarter of 255 is 63.75, so 64 is the first whole number that allows it.
    EXPECT_LE(brightest(shot(1), w, h), 64);
}

TEST_F(Driver, TwentyFourBitFallbackIsQuietAndShows320x200) {
    // The show is stopped once shot 8 exists, so its exit status and closing banner are not
    // checked here.
    program_output r = show("640x480x32,320x200x24", "1,2,3,4,5,6,7,8", false);
    SKIP_WITHOUT_DATA(r);
    ASSERT_NE(r.out.find(vesa_line), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Sorry"), std::string::npos);
    int w = 0, h = 0;
    ASSERT_NE(shot_pixel(shot(8), 0, 0, &w, &h), "unreadable");
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
}

TEST_F(Driver, SixFortyFallbackWaitsForAKeyAndDoublesPixels) {
    program_output r = show("800x600x32,640x480x32", "1,2,3,4,5,6,7,8", false);
    SKIP_WITHOUT_DATA(r);
    size_t at = r.out.find(vesa_line);
    ASSERT_NE(at, std::string::npos) << r.out;
    // The notice has to follow the Vesa line directly, with nothing printed between them.
    EXPECT_EQ(r.out.find(show::notice_640), at + vesa_line.size()) << r.out;
    int w = 0, h = 0;
    ASSERT_NE(shot_pixel(shot(8), 0, 0, &w, &h), "unreadable");
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    for (int n = 1; n <= 8; ++n) {
        // The 320x200 picture doubled is 640x400, which leaves 40 black rows above and 40 below on
        // a 480 line screen. The picture fills rows 40 to 439, so row 39 is the last one above it
        // and row 440 the first below.
        EXPECT_EQ(shot_pixel(shot(n), 5, 39), "0,0,0");    // above the picture
        EXPECT_EQ(shot_pixel(shot(n), 600, 440), "0,0,0"); // below it
        for (int y : {40, 100, 438})
            for (int x : {0, 300, 638}) {
                // The sampled corners are even offsets into the picture, so each starts a 2x2
                // block whose four pixels have to match. The last one, (638, 438), reaches the
                // picture's final pixel at (639, 439).
                std::string p = shot_pixel(shot(n), x, y);
                EXPECT_EQ(shot_pixel(shot(n), x + 1, y), p);
                EXPECT_EQ(shot_pixel(shot(n), x, y + 1), p);
                EXPECT_EQ(shot_pixel(shot(n), x + 1, y + 1), p);
            }
    }
}

TEST_F(Driver, HelpAndBadModeListsEndAtOnce) {
    EXPECT_EQ(run_program(scratch, "--help").status, 0);
    // 31 is not an accepted depth. A bad option ends with status 2, while a card without a usable
    // mode ends with 1.
    EXPECT_EQ(run_program(scratch, "--headless --vbe-modes 320x200x31").status, 2);
}

}  // namespace
