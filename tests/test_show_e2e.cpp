// The program from the outside: whole shows on every card the driver can choose, part
// selection, recording. The run's own --stats report (stderr) gives the frames per
// effect and the frame after which each cue arrived; stdout must hold exactly the
// show's text.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "sanitized_build.h"
#include "show_output.h"
#include "show_run_test.h"

namespace fs = std::filesystem;

namespace {

using show::effects;
const int cues_before[] = {0, 3, 4, 6, 7, 8, 9, 10, 11};
// The effect each of the twelve cues ends (cue 1 is index 0).
const char* const ended_by_cue[] = {"waterfx", "waterfx", "waterfx", "blobsfx", "logo",  "logo",
                                    "dune",    "djtunfx", "voxelfx", "facemorph", "zblur", "tunnelfx"};

const std::string show_text = show::start_text;
using show::closing_banner;
using show::notice_640;
using show::cue;

struct run_result : show::stats {
    int status = -1;
    std::string out, err;
};

class Show : public show_run_test {
protected:
    Show() : show_run_test("show_e2e_") {}

    // Runs the program in dir with stdin from /dev/null (the 640x480 key).
    run_result run(const std::string& args, const std::string& env = "") {
        const program_output p = run_program(dir, "--data " + shell_quote(QUILLON_DATA_DIR) + " " + args, env);
        run_result r;
        r.status = p.status;
        r.out = p.out;
        r.err = p.err;
        static_cast<show::stats&>(r) = show::parse_stats(p.err);
        return r;
    }
};

// The planned cue times the music generator wrote next to the module.
std::vector<double> planned_cue_seconds() {
    std::ifstream f(fs::path(QUILLON_BINARY_DIR) / "tools/musicgen/quillon_cues.txt");
    std::vector<double> s;
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        int n = 0, row = 0;
        double seconds = 0;
        if (in >> n >> row >> seconds) s.push_back(seconds);
    }
    return s;
}

// A whole show: twelve cues in order, each in the effect it ends, every effect with
// frames, and exactly the show's text on stdout.
void expect_whole_show(const run_result& r, const std::string& expected_out) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected_out);
    ASSERT_EQ(r.rows.size(), 10u) << r.err;
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(r.rows[static_cast<size_t>(i)].name, effects[i]);
        EXPECT_GT(r.rows[static_cast<size_t>(i)].frames, 0) << effects[i];
    }
    EXPECT_EQ(r.rows[9].name, "fade-out");
    EXPECT_EQ(r.rows[9].frames, 255);
    ASSERT_EQ(r.cues.size(), 12u) << r.err;
    for (int k = 0; k < 12; ++k) {
        const cue& c = r.cues[static_cast<size_t>(k)];
        EXPECT_EQ(c.number, k + 1);
        EXPECT_EQ(c.effect, ended_by_cue[k]) << "cue " << k + 1;
        if (k > 0) {
            EXPECT_GT(c.frame, r.cues[static_cast<size_t>(k) - 1].frame);
        }
    }
    // The last cue ends the show: after it only the bump tunnel's last frame and the fade.
    EXPECT_EQ(r.total_frames(), r.cues[11].frame + 255) << r.err;
}

// Under the sanitizers the whole show runs at half the rate to stay within a minute;
// it is still the whole show, every cue and every effect.
constexpr int whole_fps = sanitized ? 35 : 70;

TEST_F(Show, WholeShowOnTheBestCardFollowsTheMusic) {
    run_result r = run("--headless --nosound --stats --fps " + std::to_string(whole_fps));
    expect_whole_show(r, show_text + closing_banner);
    // The virtual clock: cue k arrives after frame ceil(t_k * fps), give or take one.
    const std::vector<double> planned = planned_cue_seconds();
    ASSERT_EQ(planned.size(), 12u);
    for (size_t k = 0; k < r.cues.size() && k < planned.size(); ++k)
        EXPECT_NEAR(static_cast<double>(r.cues[k].frame), planned[k] * whole_fps, 1.5) << "cue " << k + 1;

    // Nobody listened above, so the music was only timed; recorded, it is mixed, and
    // every cue comes after the very same frame.
    run_result mixed = run("--headless --nosound --stats --wav music.wav --fps " + std::to_string(whole_fps));
    expect_whole_show(mixed, show_text + closing_banner);
    ASSERT_EQ(mixed.cues.size(), r.cues.size());
    for (size_t k = 0; k < r.cues.size(); ++k) EXPECT_EQ(mixed.cues[k].frame, r.cues[k].frame) << "cue " << k + 1;
    EXPECT_GT(fs::file_size(dir / "music.wav"), 44u);
}

TEST_F(Show, WholeShowOnTheFallbackCardsIsTheSameShow) {
    if (sanitized) GTEST_SKIP() << "two more whole shows are too slow under the sanitizers";
    const run_result best = run("--headless --nosound --stats");
    struct {
        const char* modes;
        std::string out;
    } cards[] = {
        {"320x200x24", show_text + closing_banner},
        {"640x480x32", show_text + notice_640 + closing_banner},
    };
    for (const auto& card : cards) {
        SCOPED_TRACE(card.modes);
        run_result r = run(std::string("--headless --nosound --stats --vbe-modes ") + card.modes);
        expect_whole_show(r, card.out);
        // Time is frames: the card changes the pixels, never when the cues come.
        ASSERT_EQ(r.cues.size(), best.cues.size());
        for (size_t k = 0; k < r.cues.size(); ++k) EXPECT_EQ(r.cues[k].frame, best.cues[k].frame) << "cue " << k + 1;
        for (size_t i = 0; i < r.rows.size() && i < best.rows.size(); ++i)
            EXPECT_EQ(r.rows[i].frames, best.rows[i].frames) << r.rows[i].name;
    }
}

TEST_F(Show, EveryPartStartsAtItsEffectWithTheMusicAtItsCue) {
    // A low rate keeps nine runs short; the cues still come at their times.
    constexpr int fps = sanitized ? 5 : 10;
    const std::vector<double> planned = planned_cue_seconds();
    ASSERT_EQ(planned.size(), 12u);
    for (int p = 0; p < 9; ++p) {
        SCOPED_TRACE(effects[p]);
        run_result r = run("--headless --stats --fps " + std::to_string(fps) + " --part " + effects[p]);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, show_text + closing_banner);
        ASSERT_FALSE(r.rows.empty()) << r.err;
        EXPECT_EQ(r.rows.front().name, effects[p]);   // nothing before it ran
        EXPECT_EQ(r.rows.size(), static_cast<size_t>(10 - p));
        // The cues before the part count as heard; the next one comes after the music's
        // distance from the part's cue to it.
        ASSERT_EQ(r.cues.size(), static_cast<size_t>(12 - cues_before[p])) << r.err;
        EXPECT_EQ(r.cues.front().number, cues_before[p] + 1);
        const double start = cues_before[p] > 0 ? planned[static_cast<size_t>(cues_before[p]) - 1] : 0.0;
        const double next = planned[static_cast<size_t>(cues_before[p])];
        EXPECT_NEAR(static_cast<double>(r.cues.front().frame), (next - start) * fps, 1.5);
        EXPECT_EQ(r.cues.back().number, 12);
    }
}

TEST_F(Show, PartListAndUnknownNamesAnswerBeforeLoadingAnything) {
    // A data directory that does not exist: nothing may be loaded.
    run_result list = run("--data nowhere --part list");
    EXPECT_EQ(list.status, 0);
    std::istringstream in(list.out);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ASSERT_LT(n, 9) << list.out;
        EXPECT_EQ(line.substr(0, line.find(' ')), effects[n]);
        EXPECT_GT(line.size(), std::string(effects[n]).size() + 2) << "a description follows the name";
        ++n;
    }
    EXPECT_EQ(n, 9);

    for (const char* bad : {"tunnel", "WATERFX", ""}) {
        SCOPED_TRACE(bad);
        run_result r = run(std::string("--data nowhere --part ") + shell_quote(bad));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("--part list"), std::string::npos) << r.err;
    }
}

// One ffprobe call per stream (counting frames decodes the whole stream): key=value pairs.
std::map<std::string, std::string> ffprobe(const fs::path& file, const char* stream, bool count_frames) {
    const std::string cmd = std::string("ffprobe -v error ") + (count_frames ? "-count_frames " : "") +
                            "-select_streams " + stream +
                            " -show_entries stream=codec_name,width,height,r_frame_rate,nb_read_frames,duration,sample_aspect_ratio"
                            " -of default=nw=1 " + shell_quote(file.string());
    std::map<std::string, std::string> entries;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) {
            std::string line = buf;
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            const size_t eq = line.find('=');
            if (eq != std::string::npos) entries[line.substr(0, eq)] = line.substr(eq + 1);
        }
        pclose(p);
    }
    return entries;
}

bool have_ffmpeg() { return std::system("command -v ffmpeg > /dev/null && command -v ffprobe > /dev/null") == 0; }

TEST_F(Show, VideoHoldsEveryPresentedFrameAndTheMusic) {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
    // A relative name with a colon: a file next to the caller, never a protocol.
    run_result r = run("--part tunnelfx --fps 10 --stats --video 'rec:1.mp4'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, show_text + closing_banner);
    const fs::path file = dir / "rec:1.mp4";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(fs::path(QUILLON_DATA_DIR) / "rec:1.mp4"));
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_NE(e.path().filename().string()[0], '.') << "temporary file left: " << e.path();

    auto video = ffprobe(file, "v:0", true);
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(video["width"] + "x" + video["height"], "1600x1200");   // 4:3, 5x6 per pixel
    EXPECT_EQ(video["r_frame_rate"], "10/1");
    EXPECT_EQ(std::atol(video["nb_read_frames"].c_str()), r.total_frames());
    EXPECT_NEAR(std::atof(video["duration"].c_str()), r.total_frames() / 10.0, 0.1);
    // The music plays until the bump tunnel ends; the fade-out is silence, padded to
    // the picture's length.
    auto audio = ffprobe(file, "a:0", false);
    EXPECT_EQ(audio["codec_name"], "aac");
    EXPECT_NEAR(std::atof(audio["duration"].c_str()), r.total_frames() / 10.0, 0.1);
    EXPECT_NE(slurp(file).find("crf=12.0"), std::string::npos) << "the default quality";

    // Progress on stderr (not a terminal here): plain lines, the part, a percentage that
    // only grows, the speed, the time left and the size so far; 100% at the end.
    static const std::regex line(R"(^quillon: recording tunnelfx \(9/9\) +(\d+)%  +[\d.]+x real time  [-\d]+:[-\d]+ left  \d+ MB$)");
    std::istringstream in(r.err);
    std::string l;
    std::smatch m;
    std::vector<int> percents;
    while (std::getline(in, l))
        if (std::regex_match(l, m, line)) percents.push_back(std::stoi(m[1]));
    ASSERT_GE(percents.size(), 5u) << r.err;
    for (size_t i = 1; i < percents.size(); ++i) EXPECT_GE(percents[i], percents[i - 1]);
    EXPECT_EQ(percents.back(), 100);
}

// Frames as raw RGB, decoded by ffmpeg: from a PNG, or frame index (from 0) of a video.
std::string decoded_rgb(const fs::path& file, int index = 0) {
    const std::string cmd = "ffmpeg -hide_banner -loglevel error -i " + shell_quote(file.string()) +
                            " -vf " + shell_quote("select=eq(n\\," + std::to_string(index) + ")") +
                            " -frames:v 1 -f rawvideo -pix_fmt rgb24 pipe:1";
    std::string bytes;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) bytes.append(buf, n);
        pclose(p);
    }
    return bytes;
}

// --video-size 320x200 keeps the screen's own pixels, losslessly: every frame in the file
// is the shown one, byte for byte, and the file says it is shown at 4:3.
TEST_F(Show, NativeSizeVideoHoldsExactlyTheShownFrames) {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
    run_result r = run("--part tunnelfx --fps 10 --stats --video-size 320x200 --video clip.mkv --shots 1,7,30 --out shots");
    ASSERT_EQ(r.status, 0) << r.err;
    auto video = ffprobe(dir / "clip.mkv", "v:0", true);
    EXPECT_EQ(video["width"] + "x" + video["height"], "320x200");
    EXPECT_EQ(video["sample_aspect_ratio"], "5:6");
    EXPECT_EQ(std::atol(video["nb_read_frames"].c_str()), r.total_frames());
    for (int shot : {1, 7, 30}) {
        SCOPED_TRACE(shot);
        char name[32];
        std::snprintf(name, sizeof name, "shot-%06d.png", shot);
        const std::string shown = decoded_rgb(dir / "shots" / name);
        ASSERT_EQ(shown.size(), 320u * 200 * 3);
        EXPECT_TRUE(decoded_rgb(dir / "clip.mkv", shot - 1) == shown);
        EXPECT_FALSE(decoded_rgb(dir / "clip.mkv", shot) == shown) << "the next frame differs";
    }
}

// Left early, the recording is a playable file that says it is partial: the frames
// shown so far with their sound, at the quality asked for, and no temporaries left.
TEST_F(Show, VideoLeftEarlyIsKeptAndSaysItIsPartial) {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
    run_result r = run("--part tunnelfx --fps 10 --video part.mp4 --video-quality 40 --keys 20:Escape");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("the show was left early: " + (dir / "part.mp4").string() + " is partial, its first 1.9 s only"),
              std::string::npos)
        << r.err;
    const fs::path file = dir / "part.mp4";
    auto video = ffprobe(file, "v:0", true);
    EXPECT_EQ(std::atol(video["nb_read_frames"].c_str()), 19);
    EXPECT_NEAR(std::atof(ffprobe(file, "a:0", false)["duration"].c_str()), 1.9, 0.1);
    EXPECT_NE(slurp(file).find("crf=40.0"), std::string::npos);
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_NE(e.path().filename().string()[0], '.') << "temporary file left: " << e.path();
}

// Ctrl+C on a terminal signals the whole process group. The encoder has a group of its
// own, so it lives until the program has ended the recording: status 130 and the
// frames shown so far in a playable file.
TEST_F(Show, VideoInterruptedFromTheTerminalKeepsWhatWasShown) {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
    const program_output p =
        run_program_until(dir, "--data " + shell_quote(QUILLON_DATA_DIR) +
                                   " --part tunnelfx --fps 10 --video part.mp4 --shots 15 --out shots",
                          dir / "shots" / "shot-000015.png", "", {SIGINT, true});
    ASSERT_EQ(p.status, 130) << p.err;
    EXPECT_NE(p.err.find("the show was left early: " + (dir / "part.mp4").string() + " is partial"), std::string::npos)
        << p.err;
    auto video = ffprobe(dir / "part.mp4", "v:0", true);
    EXPECT_GE(std::atol(video["nb_read_frames"].c_str()), 15);
    EXPECT_EQ(ffprobe(dir / "part.mp4", "a:0", false)["codec_name"], "aac");
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_NE(e.path().filename().string()[0], '.') << "temporary file left: " << e.path();
}

// A core file, like anything else named relative to the working directory, lands where
// the program was started: the data directory is only held open, never entered.
TEST_F(Show, TheShowRunsInTheDirectoryItWasStartedIn) {
    std::string cwd;
    program_stop stop;
    stop.before = [&](pid_t pid) { cwd = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd").string(); };
    run_program_until(dir, "--data " + shell_quote(QUILLON_DATA_DIR) + " --headless --nosound --shots 2 --out shots",
                      dir / "shots" / "shot-000002.png", "", stop);
    EXPECT_EQ(cwd, fs::canonical(dir).string());
}

TEST_F(Show, VideoWithoutFfmpegStopsAtOnce) {
    run_result r = run("--part tunnelfx --video out.mp4", "PATH=/nonexistent");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("ffmpeg"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.mp4"));
}

}  // namespace
