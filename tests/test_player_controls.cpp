// The player's controls from the outside: keys pressed by script on a headless run
// (the key source a window has, polled once per presented frame and once per redraw
// while paused), signals, --loop, and the options around them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "sanitized_build.h"
#include "show_output.h"
#include "show_run_test.h"

namespace fs = std::filesystem;

namespace {

using show::closing_banner;

struct run_result {
    int status = -1;
    std::string out, err;
    std::vector<std::pair<std::string, long>> rows;   // effect, frames
    std::vector<std::pair<int, long>> cues;            // number, frame
};

run_result parsed(const program_output& p) {
    static const std::regex row(R"(^  (\S+) +(\d+) +[\d.]+ +[\d.]+ +\d+$)");
    static const std::regex cue_line(R"(^  cue +(\d+) after frame +(\d+) .*$)");
    run_result r{p.status, p.out, p.err, {}, {}};
    std::istringstream in(p.err);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_match(line, m, cue_line)) r.cues.emplace_back(std::stoi(m[1]), std::stol(m[2]));
        else if (std::regex_match(line, m, row)) r.rows.emplace_back(m[1], std::stol(m[2]));
    }
    return r;
}

// Width and height from a PNG's header.
std::pair<int, int> png_size(const fs::path& p) {
    const std::string s = slurp(p);
    if (s.size() < 24 || s.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be32 = [&](size_t at) {
        return (static_cast<unsigned char>(s[at]) << 24) | (static_cast<unsigned char>(s[at + 1]) << 16) |
               (static_cast<unsigned char>(s[at + 2]) << 8) | static_cast<unsigned char>(s[at + 3]);
    };
    return {static_cast<int>(be32(16)), static_cast<int>(be32(20))};
}

// A run held at the 640x480 notice's key wait, surely inside the show while the test
// acts on it; the end of its input is the key that lets it go on.
struct held_run {
    pid_t pid = -1;
    int in = -1, out = -1;
    std::string text;   // its stdout, up to the notice, and all of it after finish()

    // Starts args (the program first) in cwd (empty: here) without QUILLON_DATA, its
    // stderr in err_path, and reads up to the notice; false if it never came.
    bool start(const std::vector<std::string>& args, const std::string& err_path, const std::string& cwd = {}) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int to[2], from[2];
        if (pipe(to) != 0 || pipe(from) != 0) return false;
        pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            dup2(to[0], 0);
            dup2(from[1], 1);
            if (!std::freopen(err_path.c_str(), "w", stderr)) _exit(125);
            close(to[1]);
            close(from[0]);
            unsetenv("QUILLON_DATA");
            if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(to[0]);
        close(from[1]);
        in = to[1];
        out = from[0];
        char buf[4096];
        ssize_t n;
        while (text.find("speed up!\n") == std::string::npos && (n = read(out, buf, sizeof buf)) > 0)
            text.append(buf, static_cast<size_t>(n));
        return text.find("speed up!\n") != std::string::npos;
    }

    // Reads the rest and waits: the raw wait status. let_go: the key first; otherwise
    // the input stays open, so the run has to end by itself (a signal).
    int finish(bool let_go = true) {
        if (let_go) close(in);
        char buf[4096];
        ssize_t n;
        while ((n = read(out, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
        close(out);
        int raw = 0;
        waitpid(pid, &raw, 0);
        if (!let_go) close(in);
        return raw;
    }
};

std::vector<fs::path> pngs_in(const fs::path& dir) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".png") found.push_back(e.path());
    std::sort(found.begin(), found.end());
    return found;
}

// A low rate keeps the runs short; the cues still come at their times.
constexpr int fps = 10;

class Controls : public show_run_test {
protected:
    Controls() : show_run_test("player_") {}

    run_result run(const std::string& args, const std::string& env = "") {
        return parsed(run_program(dir,
                                  "--headless --nosound --stats --fps " + std::to_string(fps) + " --data " +
                                      shell_quote(QUILLON_DATA_DIR) + " " + args,
                                  env));
    }
};

// A jump starts the part exactly as --part does: the same frames, the same cues.
TEST_F(Controls, JumpsStartThePartAsPartSelectionDoes) {
    struct {
        const char* start;
        const char* keys;
        const char* lands_on;   // the --part run it must equal; "" = the end of the show
    } cases[] = {
        {"zblur", "30:Right", "tunnelfx"},
        {"zblur", "30:PageDown", "tunnelfx"},
        {"tunnelfx", "50:Left", "tunnelfx"},              // 5 s in: back to its start
        {"tunnelfx", "5:Left", "zblur"},                  // just started: the one before
        {"tunnelfx", "50:PageUp,53:PageUp", "zblur"},     // twice quickly
        {"tunnelfx", "5:Right", ""},                      // after the last part: the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.keys);
        const run_result r = run(std::string("--part ") + c.start + " --keys " + c.keys);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out.ends_with(closing_banner));
        EXPECT_EQ(r.out.find(closing_banner), r.out.size() - closing_banner.size()) << "one show end only";
        if (!*c.lands_on) {
            EXPECT_TRUE(r.rows.empty()) << r.err;
            EXPECT_TRUE(r.cues.empty()) << r.err;
            continue;
        }
        const run_result part = run(std::string("--part ") + c.lands_on);
        EXPECT_EQ(r.rows, part.rows) << r.err;
        EXPECT_EQ(r.cues, part.cues) << r.err;
    }
}

// A jump made while paused lands paused: the part's first frame is held until Space.
TEST_F(Controls, AJumpWhilePausedStaysPaused) {
    const run_result r = run("--part zblur --keys 3:Space,5:Right,8:Space,9:Escape");
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.rows.size(), 1u) << r.err;
    EXPECT_EQ(r.rows[0], std::make_pair(std::string("tunnelfx"), 1L))
        << "held from its first frame until the Space at the third poll, then one more frame to Escape";
}

TEST_F(Controls, HomeGoesToTheShowStartAndEscapeStillPrintsTheStatistics) {
    const run_result r = run("--part blobsfx --keys 5:Home,20:Escape");
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.rows.size(), 1u) << r.err;
    EXPECT_EQ(r.rows[0].first, "waterfx");
    EXPECT_EQ(r.rows[0].second, 14) << "Escape at the 15th poll after Home, before its frame counts";
    EXPECT_EQ(r.out.find(closing_banner), std::string::npos) << "left early: no closing banner";
}

// While paused no frame is presented and no music is heard: the cues land on the
// same frames as without the pause. Screenshots taken then show the held frame.
TEST_F(Controls, PauseHoldsTheShowAndScreenshotsShowTheHeldFrame) {
    const run_result plain = run("--part tunnelfx");
    for (const char* pause : {"P", "Space"}) {
        SCOPED_TRACE(pause);
        fs::remove_all(dir / "shots");
        const std::string p = pause;
        const run_result r =
            run("--part tunnelfx --out shots --keys 40:" + p + ",60:F12,61:PrintScreen,90:" + p);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.rows, plain.rows);
        EXPECT_EQ(r.cues, plain.cues);
        const std::vector<fs::path> shots = pngs_in(dir / "shots");
        ASSERT_EQ(shots.size(), 2u) << r.err;
        EXPECT_NE(shots[0], shots[1]);
        EXPECT_EQ(slurp(shots[0]), slurp(shots[1]));
        for (const fs::path& s : shots) {
            EXPECT_NE(r.err.find("quillon: screenshot " + s.string() + "\n"), std::string::npos) << r.err;
            EXPECT_EQ(png_size(s), std::make_pair(320, 200));
        }
    }
}

TEST_F(Controls, ScreenshotsGoToThePicturesDirectoryWithoutOutAndShowTheModesFrame) {
    struct {
        const char* setup;   // what HOME holds
        const char* where;   // where the shot must land, under HOME
        const char* modes;
        std::pair<int, int> size;
    } cases[] = {
        {"Pictures", "Pictures", "320x200x32", {320, 200}},
        {"Bilder", "Bilder", "640x480x32", {640, 480}},   // named by user-dirs.dirs
        {"", ".", "320x200x24", {320, 200}},              // neither: the start directory
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const fs::path home = dir / "home";
        fs::remove_all(home);
        fs::create_directories(home / ".config");
        if (*c.setup) fs::create_directories(home / c.setup);
        if (std::string(c.setup) == "Bilder")
            std::ofstream(home / ".config/user-dirs.dirs") << "# a comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
        const program_output p = run_program(
            home,
            "--headless --nosound --part tunnelfx --fps 10 --vbe-modes " + std::string(c.modes) + " --data " +
                shell_quote(QUILLON_DATA_DIR) + " --keys 3:F12,4:Escape",
            "HOME=" + shell_quote(home.string()) + " XDG_CONFIG_HOME=");
        EXPECT_EQ(p.status, 0) << p.err;
        const std::vector<fs::path> shots = pngs_in(home / c.where);
        ASSERT_EQ(shots.size(), 1u) << p.err;
        EXPECT_EQ(png_size(shots[0]), c.size);
    }
}

// SIGINT and SIGTERM end the show at once through the quit path, statistics and all.
// The 640x480 notice waits for a key on a standard input that stays open, which
// gives the test a moment that is surely inside the run.
TEST_F(Controls, SignalsEndTheShowWith130And143) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        const std::string err_path = (dir / "err.txt").string();
        held_run run;
        ASSERT_TRUE(run.start({QUILLON_BIN, "--headless", "--nosound", "--stats", "--vbe-modes", "640x480x32", "--data",
                               QUILLON_DATA_DIR},
                              err_path))
            << run.text;
        kill(run.pid, sig);
        const int raw = run.finish(false);
        ASSERT_TRUE(WIFEXITED(raw)) << "ended by the signal itself";
        EXPECT_EQ(WEXITSTATUS(raw), 128 + sig);
        EXPECT_NE(slurp(err_path).find("quillon: statistics"), std::string::npos);
    }
}

// A jump starts the program again with the data directory this run found, so the data
// is still found when the executable has moved away from it meanwhile.
TEST_F(Controls, AJumpFindsTheDataAfterTheProgramMovedAway) {
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "moved");
    fs::copy_file(QUILLON_BIN, dir / "bin" / "quillon");
    fs::permissions(dir / "bin" / "quillon", fs::perms::owner_all);
    fs::create_directory_symlink(QUILLON_DATA_DIR, dir / "bin" / "data");   // the data next to it
    const std::string bin = (dir / "bin" / "quillon").string(), err_path = (dir / "err.txt").string();
    held_run run;
    ASSERT_TRUE(run.start({bin, "--headless", "--nosound", "--vbe-modes", "640x480x32", "--part", "tunnelfx", "--keys",
                           "1:Right"},
                          err_path, dir.string()))
        << run.text;
    fs::rename(dir / "bin" / "quillon", dir / "moved" / "quillon");
    const int raw = run.finish();   // the key: the end of its input
    const std::string err = slurp(err_path);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0) << err;
    EXPECT_EQ(err.find("is in none of"), std::string::npos) << err;
    const size_t first = run.text.find(show::loader_banner);
    ASSERT_NE(first, std::string::npos) << run.text;
    EXPECT_NE(run.text.find(show::loader_banner, first + 1), std::string::npos) << "started again:\n" << run.text;
}

TEST_F(Controls, LoopPlaysTheShowAgainFromTheSameStart) {
    const run_result once = run("--part tunnelfx");
    ASSERT_EQ(once.rows.size(), 2u);
    const long round = once.rows[0].second + once.rows[1].second;
    // Escape 30 polls into the second round.
    const run_result r = run("--part tunnelfx --loop --keys " + std::to_string(round + 30) + ":Escape");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(closing_banner), std::string::npos) << "the first round ended";
    ASSERT_EQ(r.rows.size(), 3u) << r.err;   // the first round, then the second up to Escape
    EXPECT_EQ(r.rows[0], once.rows[0]);
    EXPECT_EQ(r.rows[2], std::make_pair(std::string("tunnelfx"), 29L));
}

TEST_F(Controls, VolumeKeysStepTheSoundKit) {
    const run_result r = run("--part tunnelfx --keys 5:Minus,6:Minus,7:Plus,8:M,9:Plus,10:Escape");
    EXPECT_EQ(r.status, 0) << r.err;
    // + after M unmutes at the volume it had, and says so.
    EXPECT_NE(r.err.find("volume 90%\nquillon: volume 80%\nquillon: volume 90%\nquillon: muted\nquillon: unmuted, volume 100%\n"),
              std::string::npos)
        << r.err;
}

TEST_F(Controls, VolumeKeptThroughAJump) {
    const run_result r = run("--volume 50 --part zblur --keys 5:Minus,6:Right,10:Plus,11:Escape");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("volume 40%\nquillon: volume 50%\n"), std::string::npos) << r.err;
}

// A virtual display at 60 Hz under the 70 frames a second show: the show keeps every
// frame and its cues, the display shows six frames in seven.
TEST_F(Controls, VirtualDisplayCountsShownAndSkippedFrames) {
    const run_result plain = parsed(run_program(
        dir, "--headless --nosound --stats --part tunnelfx --data " + shell_quote(QUILLON_DATA_DIR)));
    const run_result r = parsed(run_program(
        dir, "--headless --nosound --stats --part tunnelfx --display-hz 60 --data " + shell_quote(QUILLON_DATA_DIR)));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.rows, plain.rows);
    EXPECT_EQ(r.cues, plain.cues);
    long total = 0;
    for (const auto& row : r.rows) total += row.second;
    const long shown = (total * 60 + 69) / 70;
    EXPECT_NE(r.err.find("  display: " + std::to_string(shown) + " frames shown, " + std::to_string(total - shown) +
                         " skipped (60.000 Hz refresh)\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(plain.err.find("  display: " + std::to_string(total) + " frames shown, 0 skipped"), std::string::npos)
        << plain.err;
}

// A jump starts the program again with the volume and mute the keys left.
TEST_F(Controls, VolumeAndMuteSurviveAJump) {
    const run_result r = run("--part zblur --volume 50 --keys 3:Minus,4:M,5:Right,6:M,7:Escape");
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.rows.size(), 1u) << r.err;
    EXPECT_EQ(r.rows[0].first, "tunnelfx");
    // Unmuted after the jump at the volume set before it.
    EXPECT_NE(r.err.find("quillon: volume 40%\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("quillon: unmuted, volume 40%\n"), std::string::npos) << r.err;
}

TEST_F(Controls, OptionsAroundThePlayer) {
    struct {
        const char* args;
        int status;
        const char* says;   // on stdout for status 0, else on stderr
    } cases[] = {
        {"--version", 0, "quillon 1.0.0\n"},
        {"--help", 0, "  Space, P                 pause and resume"},
        {"--help", 0, "  S, F12, Print Screen"},
        {"--help", 0, "  Q, Esc, Alt+F4, closing the window\n                           end the show\n"},
        {"--help", 0, "  --no-osd, --osd "},
        {"--keys 10:Jump", 2, "no key called 'Jump'"},
        {"--keys 0:Space", 2, "POLL from 1"},
        {"--keys 20:Space,10:Space", 2, "comes before"},
        {"--loop --wav x.wav", 2, "--loop"},
        {"--display-hz 0", 2, "--display-hz"},
        {"--video-quality 52", 2, "--video-quality"},
        {"--display-hz 60x", 2, "--display-hz"},
        {"--volume 101", 2, "--volume needs a number from 0 to 100"},
        {"--volume -1", 2, "--volume needs a number from 0 to 100"},
        {"--volume 5x", 2, "--volume needs a number from 0 to 100"},
        {"--audio-device", 2, "--audio-device needs an output name"},
        {"--help", 0, "  --audio-device NAME"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const program_output p = run_program(dir, c.args);
        EXPECT_EQ(p.status, c.status);
        EXPECT_NE((c.status == 0 ? p.out : p.err).find(c.says), std::string::npos) << p.out << p.err;
    }
}

}  // namespace
