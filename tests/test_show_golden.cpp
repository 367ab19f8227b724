// The whole show's pictures: two presented frames of every effect, headless on the
// best card, against stored checksums of their pixels, so that any change to a picture
// is seen. One picture per effect is stored beside them for a person to look at.
// QUILLON_UPDATE_GOLDEN=1 rewrites tests/golden/show/ after an intended change: look
// at the new pictures before committing them.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "picture_diff.h"
#include "program_run.h"
#include "sanitized_build.h"
#include "show_output.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Frames well inside each effect: the music's cues, not the pictures, set where an
// effect starts, and every frame is checked to lie in its effect. The first of each
// pair is the one kept as a picture.
struct golden_frame {
    const char* effect;
    long frame;
};
constexpr golden_frame frames[] = {
    {"waterfx", 1000},    {"waterfx", 2000},      // the boat; a portrait in the rain
    {"blobsfx", 3300},    {"blobsfx", 4000},      //
    {"logo", 4700},       {"logo", 5600},         // tumbling; settled
    {"dune", 6300},       {"dune", 7000},         //
    {"djtunfx", 7700},    {"djtunfx", 8300},      //
    {"voxelfx", 9000},    {"voxelfx", 9900},      //
    {"facemorph", 10600}, {"facemorph", 11300},   //
    {"zblur", 11900},     {"zblur", 12600},       //
    {"tunnelfx", 13300},  {"tunnelfx", 14200},    //
};
// A golden frame this close to an effect's edge is moved, not trusted.
constexpr long margin = 100;

const fs::path golden_dir = fs::path(QUILLON_SOURCE_DIR) / "tests/golden/show";

bool updating() {
    const char* u = std::getenv("QUILLON_UPDATE_GOLDEN");
    return u != nullptr && *u != '\0' && *u != '0';
}

std::string shot_name(long n) {
    char name[32];
    std::snprintf(name, sizeof name, "shot-%06ld.png", n);
    return name;
}

// The pixels of a PNG as RGB rows; empty when it cannot be read.
std::vector<unsigned char> read_rgb(const fs::path& file, unsigned& width, unsigned& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> px(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) return {};
    width = image.width;
    height = image.height;
    return px;
}

// "320x200 1a2b3c4d": size and CRC-32 of the pixels, independent of the PNG encoder.
std::string checksum(const fs::path& file) {
    unsigned w = 0, h = 0;
    const std::vector<unsigned char> px = read_rgb(file, w, h);
    if (px.empty()) return "unreadable";
    char s[48];
    std::snprintf(s, sizeof s, "%ux%u %08lx", w, h, crc32(0L, px.data(), static_cast<uInt>(px.size())));
    return s;
}

std::string key(const golden_frame& g) { return std::string(g.effect) + " " + std::to_string(g.frame); }

std::map<std::string, std::string> read_golden() {
    std::map<std::string, std::string> sums;
    std::ifstream f(golden_dir / "frames.txt");
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::string effect, frame, size, crc;
        if (in >> effect >> frame >> size >> crc) sums[effect + " " + frame] = size + " " + crc;
    }
    return sums;
}

// How a changed frame differs from the stored picture of its effect, with a picture of
// the differences written into dir; only the first frame of each effect has one.
std::string against_stored(const golden_frame& g, const fs::path& shot, const fs::path& dir) {
    const fs::path stored = golden_dir / (std::string(g.effect) + ".png");
    const bool pictured = std::find_if(std::begin(frames), std::end(frames), [&](const golden_frame& f) {
                              return std::string(f.effect) == g.effect;
                          })->frame == g.frame;
    if (!pictured) return "only its checksum is stored (the picture " + stored.string() + " is another frame)";
    unsigned w = 0, h = 0, stored_w = 0, stored_h = 0;
    const std::vector<unsigned char> now = read_rgb(shot, w, h), then = read_rgb(stored, stored_w, stored_h);
    if (now.empty() || then.empty() || w != stored_w || h != stored_h)
        return "it cannot be compared with the stored picture " + stored.string();
    const fs::path picture = dir / (std::string(g.effect) + "-" + std::to_string(g.frame) + "-difference.png");
    return "against the stored picture " + stored.string() + ", " + describe(compare_pictures(now, then), w, h) +
           (write_difference_picture(picture.string(), now, then, w, h) ? "; the differences are in " + picture.string()
                                                                          : "; cannot write " + picture.string());
}

TEST(ShowGolden, TwoFramesOfEveryEffectAreTheStoredPictures) {
    if (sanitized) GTEST_SKIP() << "a whole show is too slow under the sanitizers; the release tree runs it";
    if (!fs::exists(fs::path(QUILLON_DATA_DIR) / "quillon.xm"))
        GTEST_SKIP() << "the data files are not generated yet (" << QUILLON_DATA_DIR << ")";
    // In the build tree, kept for a look when something changed.
    temp_dir run("show_golden", QUILLON_BINARY_DIR);
    const fs::path& dir = run.path;

    std::string shots;
    for (const golden_frame& g : frames) {
        if (!shots.empty()) shots += ',';
        shots += std::to_string(g.frame);
    }
    const program_output p = run_program(
        dir, "--headless --nosound --stats --data " + shell_quote(QUILLON_DATA_DIR) + " --out shots --shots " + shots);
    ASSERT_EQ(p.status, 0) << p.err;
    const show::stats stats = show::parse_stats(p.err);

    for (const golden_frame& g : frames) {
        const long first = stats.first_frame(g.effect), count = stats.frames(g.effect);
        ASSERT_GE(first, 1) << g.effect << " missing from the statistics:\n" << p.err;
        EXPECT_TRUE(g.frame >= first + margin && g.frame < first + count - margin)
            << key(g) << " is not well inside " << g.effect << " (frames " << first << " to " << first + count - 1
            << "): the music has moved the effects; choose frames inside them again";
    }

    if (updating()) {
        fs::create_directories(golden_dir);
        std::ofstream out(golden_dir / "frames.txt");
        out << "# The whole show headless on the best card: effect, presented frame, size and CRC-32\n"
               "# of its RGB pixels. Written by test_show_golden with QUILLON_UPDATE_GOLDEN=1.\n";
        const char* pictured = "";
        for (const golden_frame& g : frames) {
            out << key(g) << " " << checksum(dir / "shots" / shot_name(g.frame)) << "\n";
            if (std::string(pictured) != g.effect) {
                pictured = g.effect;
                fs::copy_file(dir / "shots" / shot_name(g.frame), golden_dir / (std::string(g.effect) + ".png"),
                              fs::copy_options::overwrite_existing);
            }
        }
        ASSERT_TRUE(out.flush()) << "cannot write " << golden_dir / "frames.txt";
        GTEST_SKIP() << "rewrote " << golden_dir << ": look at the pictures before committing them";
    }

    const std::map<std::string, std::string> golden = read_golden();
    bool all_same = true;
    for (const golden_frame& g : frames) {
        const auto want = golden.find(key(g));
        const fs::path shot = dir / "shots" / shot_name(g.frame);
        if (want == golden.end()) {
            ADD_FAILURE() << key(g) << " has no stored checksum; run with QUILLON_UPDATE_GOLDEN=1";
            all_same = false;
            continue;
        }
        const std::string got = checksum(shot);
        if (got == want->second) continue;
        all_same = false;
        ADD_FAILURE() << key(g) << " changed: the new picture is " << shot << "; " << against_stored(g, shot, dir)
                      << "; if the change is meant, rerun with QUILLON_UPDATE_GOLDEN=1";
    }
    if (!all_same) run.keep();
}

}  // namespace
