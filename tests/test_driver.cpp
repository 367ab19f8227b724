// The whole program, headless: the screen-mode fallbacks with their messages, exit
// statuses and screens, seen from outside as a user would (stdout, PNG shots).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sanitized_build.h"

namespace fs = std::filesystem;

namespace {

struct run_result {
    int status = -1;   // exit status, or -1 when stopped by the test
    std::string out;
};

// The generated data when it is there; else an empty directory, with which only a
// program whose preload needs no files gets past the loader.
std::string data_dir(const fs::path& scratch) {
    if (fs::exists(fs::path(QUILLON_DATA_DIR) / "quillon.xm")) return QUILLON_DATA_DIR;
    fs::create_directories(scratch / "data");
    return (scratch / "data").string();
}

// Runs the program with stdin from /dev/null (so the 640x480 notice's key wait ends).
// With stop_at, the run is stopped once that file exists: the rest of the show is not
// needed then.
run_result run(const std::vector<std::string>& args, const fs::path& scratch, const fs::path& stop_at = {}) {
    fs::path log = scratch / "stdout.txt";
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        std::vector<char*> argv{const_cast<char*>(QUILLON_BIN)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(QUILLON_BIN, argv.data());
        _exit(127);
    }
    run_result r;
    int wstatus = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(20);
    for (;;) {
        pid_t done = waitpid(pid, &wstatus, WNOHANG);
        if (done == pid) {
            r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
            break;
        }
        if ((!stop_at.empty() && fs::exists(stop_at)) || std::chrono::steady_clock::now() > deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));   // let the PNG be finished
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ifstream f(log);
    std::stringstream s;
    s << f.rdbuf();
    r.out = s.str();
    return r;
}

// Pixel (x, y) of a screenshot as "r,g,b".
std::string shot_pixel(const fs::path& file, int x, int y, int* width = nullptr, int* height = nullptr) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return "unreadable";
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> px(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) return "unreadable";
    if (width) *width = static_cast<int>(image.width);
    if (height) *height = static_cast<int>(image.height);
    const unsigned char* p = px.data() + (static_cast<size_t>(y) * image.width + x) * 3;
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

int brightest(const fs::path& file, int w, int h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return -1;
    image.format = PNG_FORMAT_GRAY;
    std::vector<unsigned char> px(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) return -1;
    int best = 0;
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
        fs::remove_all(scratch);
        fs::create_directories(scratch);
    }
    void TearDown() override { fs::remove_all(scratch); }

    run_result show(const std::string& modes, const std::string& extra_shots = "", bool whole = true,
                    const std::string& version = "0200") {
        std::vector<std::string> args{"--headless", "--nosound", "--data", data_dir(scratch), "--vbe-modes", modes,
                                      "--vbe-version", version, "--out", (scratch / "shots").string()};
        if (!extra_shots.empty()) {
            args.push_back("--shots");
            args.push_back(extra_shots);
        }
        fs::path stop = whole || extra_shots.empty() ? fs::path() : scratch / "shots" / "shot-000008.png";
        return run(args, scratch, stop);
    }
    fs::path shot(int n) {
        char name[32];
        std::snprintf(name, sizeof name, "shot-%06d.png", n);
        return scratch / "shots" / name;
    }
};

constexpr const char* vesa_line = "qbx demosystem Vesa 2.0 support\n";
constexpr const char* notice =
    "Sorry: mode 320x240x 32 or 24 not found!!\n"
    "This may be a Matrox; SLOW emulation enabled\n"
    "(mode 640x480x32 found)\n"
    "Try to use UNIVBE or SDD to speed up!\n";

#define SKIP_WITHOUT_DATA(r)                                                                  \
    if ((r).out.find("-- qbx DemoSystem Error:") != std::string::npos &&                     \
        (r).out.find(vesa_line) == std::string::npos)                                        \
    GTEST_SKIP() << "the data files are not generated yet (" << QUILLON_DATA_DIR << ")"

TEST_F(Driver, NoUsableModeEndsWithTheTwoLineErrorAndStatusOne) {
    for (const char* modes : {"320x200x16,320x200x15,800x600x32", "320x200x32:nolfb,640x480x24"}) {
        SCOPED_TRACE(modes);
        run_result r = show(modes);
        SKIP_WITHOUT_DATA(r);
        EXPECT_EQ(r.status, 1);
        std::string tail = std::string(vesa_line) + "Error: Vesa mode not found!!!\nTry to install UNIVBE or SDD\n";
        ASSERT_GE(r.out.size(), tail.size()) << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
        EXPECT_EQ(r.out.find("Intialising Music system\n"), 0u) << r.out;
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
        run_result r = show(c.modes, "", true, c.version);
        SKIP_WITHOUT_DATA(r);
        EXPECT_EQ(r.status, 1);
        std::string tail = std::string(vesa_line) + "-- Vesa 2.0 Error:\n" + c.line;
        ASSERT_GE(r.out.size(), tail.size()) << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
    }
}

TEST_F(Driver, BestModeBlursAndTheShowEndsWithTheBanner) {
    if (sanitized) GTEST_SKIP() << "a whole show is too slow under the sanitizers; the release tree runs it";
    run_result r = show("640x480x32,320x200x24,320x200x32", "1,2,3,4");
    SKIP_WITHOUT_DATA(r);
    EXPECT_EQ(r.status, 0) << r.out;
    size_t at = r.out.find(vesa_line);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Sorry"), std::string::npos);
    EXPECT_NE(r.out.find(" | --End of Show--     \n", at), std::string::npos) << r.out;
    // Frame 1 is either averaged with three black frames or a fade starting from black:
    // never brighter than a quarter.
    int w = 0, h = 0;
    shot_pixel(shot(1), 0, 0, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_LE(brightest(shot(1), w, h), 64);
}

TEST_F(Driver, TwentyFourBitFallbackIsQuietAndShows320x200) {
    run_result r = show("640x480x32,320x200x24", "1,2,3,4,5,6,7,8", false);
    SKIP_WITHOUT_DATA(r);
    ASSERT_NE(r.out.find(vesa_line), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Sorry"), std::string::npos);
    int w = 0, h = 0;
    ASSERT_NE(shot_pixel(shot(8), 0, 0, &w, &h), "unreadable");
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
}

TEST_F(Driver, SixFortyFallbackWaitsForAKeyAndDoublesPixels) {
    run_result r = show("800x600x32,640x480x32", "1,2,3,4,5,6,7,8", false);
    SKIP_WITHOUT_DATA(r);
    size_t at = r.out.find(vesa_line);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(notice), at + std::string(vesa_line).size()) << r.out;
    int w = 0, h = 0;
    ASSERT_NE(shot_pixel(shot(8), 0, 0, &w, &h), "unreadable");
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(shot_pixel(shot(n), 5, 39), "0,0,0");    // above the picture
        EXPECT_EQ(shot_pixel(shot(n), 600, 440), "0,0,0"); // below it
        for (int y : {40, 100, 438})
            for (int x : {0, 300, 638}) {
                std::string p = shot_pixel(shot(n), x, y);
                EXPECT_EQ(shot_pixel(shot(n), x + 1, y), p);
                EXPECT_EQ(shot_pixel(shot(n), x, y + 1), p);
                EXPECT_EQ(shot_pixel(shot(n), x + 1, y + 1), p);
            }
    }
}

TEST(Options, HelpAndBadModeListsEndAtOnce) {
    std::string cmd = std::string(QUILLON_BIN) + " --help > /dev/null";
    EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0);
    cmd = std::string(QUILLON_BIN) + " --headless --vbe-modes 320x200x31 > /dev/null 2>&1";
    EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 2);
}

}  // namespace
