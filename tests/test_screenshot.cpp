// Screenshots: the picture as the card holds it, and a file that appears whole or not
// at all (no half-written PNG under the final name, nothing left behind on failure).
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/display/screenshot.h"

namespace fs = std::filesystem;

namespace {

class Screenshot : public ::testing::Test {
protected:
    fs::path dir;
    // A 3x2 32-bit screen with a padded scan line: blue, green, red bytes then unused.
    std::vector<unsigned char> memory = {
        0, 0, 255, 0,  0, 255, 0, 0,  255, 0, 0, 0,  9, 9, 9, 9,   // red, green, blue, padding
        10, 20, 30, 0, 1, 2, 3, 0, 7, 7, 7, 0, 9, 9, 9, 9,
    };
    vbe_current_mode mode;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("quillon-shot-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        mode.graphics = true;
        mode.width = 3;
        mode.height = 2;
        mode.bits_per_pixel = 32;
        mode.red_size = mode.green_size = mode.blue_size = 8;
        mode.bytes_per_line = 16;
        mode.memory = memory.data();
    }
    void TearDown() override { fs::remove_all(dir); }

    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
        return n;
    }
};

std::vector<unsigned char> read_rgb(const fs::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> px(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) return {};
    return px;
}

TEST_F(Screenshot, WritesTheScreenAndLeavesOnlyTheFinalFile) {
    std::string error;
    ASSERT_TRUE(screenshot_write_png((dir / "shot.png").string(), mode, error)) << error;
    EXPECT_EQ(names(), std::vector<std::string>{"shot.png"});
    std::vector<unsigned char> expected = {255, 0, 0, 0, 255, 0, 0, 0, 255, 30, 20, 10, 3, 2, 1, 7, 7, 7};
    EXPECT_EQ(read_rgb(dir / "shot.png"), expected);
}

// Whatever sits at the name (a stale shot, a link planted there) is replaced by a new
// file: never truncated in place, never followed.
TEST_F(Screenshot, ReplacesWhatIsAtTheNameWithoutWritingThroughIt) {
    std::ofstream(dir / "elsewhere.txt") << "keep me";
    fs::create_symlink(dir / "elsewhere.txt", dir / "link.png");
    std::ofstream(dir / "stale.png") << "old";
    fs::create_hard_link(dir / "stale.png", dir / "stale-twin.png");
    std::string error;
    for (const char* name : {"link.png", "stale.png"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(screenshot_write_png((dir / name).string(), mode, error)) << error;
        EXPECT_FALSE(fs::is_symlink(dir / name));
        EXPECT_EQ(read_rgb(dir / name).size(), 18u);
    }
    std::ifstream kept(dir / "elsewhere.txt"), twin(dir / "stale-twin.png");
    std::string a, b;
    std::getline(kept, a);
    std::getline(twin, b);
    EXPECT_EQ(a, "keep me");
    EXPECT_EQ(b, "old");
}

TEST_F(Screenshot, FailuresSayWhyAndLeaveNothing) {
    std::string error;
    EXPECT_FALSE(screenshot_write_png((dir / "missing" / "shot.png").string(), mode, error));
    EXPECT_FALSE(error.empty());
    fs::create_directory(dir / "taken.png");   // the rename cannot replace a directory
    error.clear();
    EXPECT_FALSE(screenshot_write_png((dir / "taken.png").string(), mode, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(names(), std::vector<std::string>{"taken.png"});
    vbe_current_mode text;
    error.clear();
    EXPECT_FALSE(screenshot_write_png((dir / "text.png").string(), text, error));
    EXPECT_EQ(error, "the screen is in text mode");
    EXPECT_EQ(names(), std::vector<std::string>{"taken.png"});
}

}  // namespace
