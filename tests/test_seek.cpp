// Starting inside the show: --start, --start-frame and the seek keys land on exactly the
// frame a whole run shows there (the frames before are computed, not shown), the music
// goes on from that moment, and --length ends a clip after as many frames.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "show_run_test.h"

namespace fs = std::filesystem;

namespace {

constexpr int fps = 10;   // a low rate keeps the runs short; the cues come at their times

std::string shot_name(long frame) {
    char name[32];
    std::snprintf(name, sizeof name, "shot-%06ld.png", frame);
    return name;
}

std::vector<long> cue_frames(const std::string& err) {
    static const std::regex cue_line(R"(^  cue +\d+ after frame +(\d+) .*$)");
    std::vector<long> out;
    std::istringstream in(err);
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_match(line, m, cue_line)) out.push_back(std::stol(m[1]));
    return out;
}

std::string joined(const std::vector<long>& frames) {
    std::string list;
    for (long f : frames) {
        if (!list.empty()) list += ',';
        list += std::to_string(f);
    }
    return list;
}

// The sample frames of a WAV file's data chunk (16-bit stereo).
long wav_frames(const fs::path& p) {
    const std::string s = slurp(p);
    const size_t at = s.find("data");
    if (at == std::string::npos || at + 8 > s.size()) return -1;
    uint32_t bytes = 0;
    for (int i = 3; i >= 0; --i) bytes = bytes << 8 | static_cast<unsigned char>(s[at + 4 + static_cast<size_t>(i)]);
    return static_cast<long>(bytes / 4);
}

class Seek : public show_run_test {
protected:
    Seek() : show_run_test("seek_") {}

    program_output run(const std::string& args, const std::string& env = "") {
        return run_program(dir, "--headless --nosound --fps " + std::to_string(fps) + " --data " +
                                    shell_quote(QUILLON_DATA_DIR) + " " + args, env);
    }
};

// The frames a whole run shows, at the cues (the last frame of a part and the first of
// the next), inside parts and in the fade-out, against runs started at each of them.
TEST_F(Seek, StartLandsOnTheFrameAWholeRunShows) {
    const program_output cues = run("--stats");
    ASSERT_EQ(cues.status, 0) << cues.err;
    const std::vector<long> at = cue_frames(cues.err);
    ASSERT_EQ(at.size(), 12u) << cues.err;
    const std::vector<long> frames = {2, at[0], at[0] + 1, at[3] + 1, at[5] + 40, at[8] + 1, at[11] + 1, at[11] + 200};
    std::string list;
    for (long f : frames) {
        if (!list.empty()) list += ',';
        list += std::to_string(f) + "," + std::to_string(f + 3);
    }
    const program_output whole = run("--shots " + list + " --out whole");
    ASSERT_EQ(whole.status, 0) << whole.err;
    for (long f : frames) {
        SCOPED_TRACE(f);
        const std::string out = "from" + std::to_string(f);
        const program_output r = run("--start-frame " + std::to_string(f) + " --length 0.4 --shots " + std::to_string(f) +
                                     "," + std::to_string(f + 3) + " --out " + out);
        ASSERT_EQ(r.status, 0) << r.err;
        for (long shot : {f, f + 3}) {
            const std::string got = slurp(dir / out / shot_name(shot));
            EXPECT_FALSE(got.empty()) << shot;
            EXPECT_TRUE(got == slurp(dir / "whole" / shot_name(shot))) << "frame " << shot << " differs";
        }
    }
}

// The frames before a start are not converted for the screen; the picture shown first
// is still the whole run's in the modes that convert it otherwise.
TEST_F(Seek, StartLandsOnTheSameFrameInEveryMode) {
    for (const char* mode : {"320x200x24", "640x480x32"}) {
        SCOPED_TRACE(mode);
        const std::string card = std::string("--vbe-modes ") + mode;
        fs::remove_all(dir / "whole");
        fs::remove_all(dir / "from");
        const program_output whole = run(card + " --shots 300,303 --out whole --length 31");
        ASSERT_EQ(whole.status, 0) << whole.err;
        const program_output r = run(card + " --start-frame 300 --length 0.4 --shots 300,303 --out from");
        ASSERT_EQ(r.status, 0) << r.err;
        for (long shot : {300L, 303L}) {
            const std::string got = slurp(dir / "from" / shot_name(shot));
            EXPECT_FALSE(got.empty()) << shot;
            EXPECT_TRUE(got == slurp(dir / "whole" / shot_name(shot))) << "frame " << shot << " differs";
        }
    }
}

// A recording listens to the music, which is mixed: after the lead-in the mixed song is
// moved to the moment, its cues still on the whole run's frames; a clip of --length is
// as long in sound as in pictures.
TEST_F(Seek, RecordingsFromInsideTheShowKeepTheCuesAndTheLength) {
    const program_output whole = run("--stats --wav whole.wav --shots 700,1100 --out whole");
    ASSERT_EQ(whole.status, 0) << whole.err;
    const program_output clip = run("--stats --wav clip.wav --start 1:05 --length 1:00.5 --shots 700,1100 --out clip");
    ASSERT_EQ(clip.status, 0) << clip.err;
    const std::vector<long> all = cue_frames(whole.err), from = cue_frames(clip.err);
    ASSERT_EQ(all.size(), 12u);
    // The cues up to the clip's end, on the same frames.
    const long last = 65 * fps + 1 + 605 - 1;
    std::vector<long> want;
    for (long c : all)
        if (c <= last) want.push_back(c);
    EXPECT_EQ(from, want) << clip.err;
    for (long shot : {700L, 1100L}) EXPECT_TRUE(slurp(dir / "clip" / shot_name(shot)) == slurp(dir / "whole" / shot_name(shot))) << shot;
    EXPECT_EQ(wav_frames(dir / "clip.wav"), 605L * 48000 / fps);
    EXPECT_NE(clip.out.find("qbx demosystem"), std::string::npos);
    EXPECT_EQ(clip.out.find("End of Show"), std::string::npos) << "a clip ends where it ends";
}

// The keys seek from the frame on screen: Up and Down by 5 s, Period and Comma by one
// frame (and pause, which a headless run leaves when its keys are done); keys read at
// the same poll add up.
TEST_F(Seek, KeysSeekFromTheFrameOnScreen) {
    const struct {
        const char* keys;
        long lands;   // the first frame of the run started again
    } cases[] = {
        {"3:Up", 602 + 5 * fps},
        {"3:Down", 602 - 5 * fps},
        {"3:Period", 603},
        {"3:Comma", 601},
        {"3:Space,5:Period", 603},   // paused: redraws poll too
        {"1:Down,2:Down", 600 - 2 * 5 * fps},   // the second in the run started again
        {"3:Up,3:Up,3:Up,3:Comma", 602 + 3 * 5 * fps - 1},   // read together: one seek
    };
    std::string list;
    for (const auto& c : cases) {
        if (!list.empty()) list += ',';
        list += std::to_string(c.lands);
    }
    const program_output whole = run("--shots " + list + " --out whole");
    ASSERT_EQ(whole.status, 0) << whole.err;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        fs::remove_all(dir / "keys");
        const program_output r = run(std::string("--start-frame 600 --length 3 --out keys --keys ") + c.keys +
                                     " --shots " + std::to_string(c.lands));
        ASSERT_EQ(r.status, 0) << r.err;
        const size_t last = r.err.rfind("quillon: at ");
        ASSERT_NE(last, std::string::npos) << r.err;
        EXPECT_NE(r.err.find("(frame " + std::to_string(c.lands) + ")\n", last), std::string::npos) << r.err;
        EXPECT_TRUE(slurp(dir / "keys" / shot_name(c.lands)) == slurp(dir / "whole" / shot_name(c.lands)));
    }
}

// A run started at a part is the same run each time, with frames counted from the part:
// a seek that starts the program again (back, or a frame step back) starts that run
// again at the frame, in a --part run, twice in a row, paused, and after a jump, and
// lands on the picture a plain --part run shows there; the note names the part.
TEST_F(Seek, ASeekBackInAPartRunStaysInThatRun) {
    const struct {
        const char* start;
        const char* keys;
        const char* part;   // the plain run to compare with
        long lands;
        long saved;   // the frame S saves, where a jump dropped the shots; 0 for none
    } cases[] = {
        {"--part dune", "60:Down", "dune", 60 - 5 * fps, 0},
        {"--part dune", "80:Down,85:Comma", "dune", 80 - 5 * fps + 4 - 1, 0},   // the second in the run again
        {"--part voxelfx", "40:Space,41:Comma", "voxelfx", 39, 0},
        {"", "5:Right,70:Down,72:S", "blobsfx", 70 - 5 - 5 * fps, 70 - 5 - 5 * fps + 1},   // blobsfx's run
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.keys);
        fs::remove_all(dir / "plain");
        fs::remove_all(dir / "keys");
        std::vector<long> frames{c.lands, c.lands + 3};
        if (c.saved > 0) frames = {c.saved};
        const std::string shots = " --shots " + joined(frames);
        const program_output plain = run(std::string("--part ") + c.part + " --length 10 --out plain" + shots);
        ASSERT_EQ(plain.status, 0) << plain.err;
        const program_output r = run(std::string(c.start) + " --length 10 --out keys --keys " + c.keys + shots);
        ASSERT_EQ(r.status, 0) << r.err;
        const size_t last = r.err.rfind("quillon: at ");
        ASSERT_NE(last, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(std::string(c.part) + " +", last), last + 12) << r.err;
        EXPECT_NE(r.err.find("(frame " + std::to_string(c.lands) + ")\n", last), std::string::npos) << r.err;
        for (long f : frames) {
            std::string got = slurp(dir / "keys" / shot_name(f));
            if (c.saved > 0)
                for (const fs::directory_entry& e : fs::directory_iterator(dir / "keys"))
                    if (e.path().filename().string().rfind("quillon-", 0) == 0) got = slurp(e.path());
            EXPECT_FALSE(got.empty()) << f;
            EXPECT_TRUE(got == slurp(dir / "plain" / shot_name(f))) << "frame " << f << " differs";
        }
    }
}

// A seek forward goes on from the running show rather than starting the program again:
// at the show's own rate, landing on either side of a cue, with a part's start passed
// on the way, twice in a row, and a frame step made while paused, each picture is the
// whole run's and the cues come on the whole run's frames, also after the landing.
TEST_F(Seek, ASeekForwardGoesOnFromTheRunningShow) {
    const std::string at70 = "--headless --nosound --fps 70 --data " + shell_quote(QUILLON_DATA_DIR) + " ";
    // The first 65 s hold the cues and the frames the cases need.
    const program_output cues = run_program(dir, at70 + "--stats --length 65");
    ASSERT_EQ(cues.status, 0) << cues.err;
    const std::vector<long> all = cue_frames(cues.err);
    ASSERT_EQ(all.size(), 4u) << cues.err;
    const long cue = all[3];   // blobsfx ends, logo starts
    const long step = 5 * 70;  // Up
    const struct {
        long start;
        const char* keys;
        long lands;
        std::vector<long> shots;
    } cases[] = {
        {cue - step, "1:Up", cue, {cue, cue + 3}},
        {cue - step + 1, "1:Up", cue + 1, {cue + 1, cue + 3}},
        {all[2] + 111, "1:Up", all[2] + 111 + step, {all[2] + 111 + step, all[2] + 114 + step}},   // past waterfx's end
        {cue - 2 * step - 1, "1:Up,2:Up", cue - 1, {cue - 1, cue + 1, cue + 10}},
        {cue, "1:Space,2:Period", cue + 1, {cue + 1, cue + 4}},
    };
    std::vector<long> every;
    for (const auto& c : cases) every.insert(every.end(), c.shots.begin(), c.shots.end());
    const program_output whole = run_program(dir, at70 + "--length 65 --shots " + joined(every) + " --out whole");
    ASSERT_EQ(whole.status, 0) << whole.err;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + c.keys);
        fs::remove_all(dir / "keys");
        const program_output r = run_program(dir, at70 + "--stats --start-frame " + std::to_string(c.start) +
                                                      " --length 0.2 --out keys --keys " + c.keys + " --shots " + joined(c.shots));
        ASSERT_EQ(r.status, 0) << r.err;
        const size_t banner = r.out.find("qbx demosystem");
        ASSERT_NE(banner, std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("qbx demosystem", banner + 1), std::string::npos) << "started again:\n" << r.out;
        const size_t last = r.err.rfind("quillon: at ");
        ASSERT_NE(last, std::string::npos) << r.err;
        EXPECT_NE(r.err.find("(frame " + std::to_string(c.lands) + ")\n", last), std::string::npos) << r.err;
        for (long f : c.shots) {
            const std::string got = slurp(dir / "keys" / shot_name(f));
            EXPECT_FALSE(got.empty()) << f;
            EXPECT_TRUE(got == slurp(dir / "whole" / shot_name(f))) << "frame " << f << " differs";
        }
        // The clip is 14 frames from where it landed.
        std::vector<long> want;
        for (long f : all)
            if (f < c.lands + 14) want.push_back(f);
        EXPECT_EQ(cue_frames(r.err), want) << r.err;
    }
}

// A file of /proc as far as it can be read: the process may end while it is read.
std::string proc_text(const fs::path& p) {
    std::string text;
    const int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

// The statistics without their wall-time columns (an effect's mean and worst ms).
std::string without_times(const std::string& err) {
    static const std::regex effect_row(R"(^(  \S+ +\d+) +[\d.]+ +[\d.]+( +\d+)$)");
    std::istringstream in(err);
    std::string line, out;
    while (std::getline(in, line)) out += std::regex_replace(line, effect_row, "$1$2") + "\n";
    return out;
}

// A seek back plays on from a copy of the run kept on the way (a snapshot, or the
// keeper itself when it is not past the frame): twice in one run, the second from a
// player made from a copy, then a frame step back, each landing on the whole run's
// picture, with the output, statistics and status of the run that starts the program
// again at each seek, as it does with the snapshots turned off, or when the request to
// the copy cannot be made (an environment too large to hand over).
TEST_F(Seek, ASeekBackPlaysOnFromACopyOfTheRun) {
    // Shots the last run shows (the first landing is told by its note).
    const std::string shots = " --shots 518,521,524";
    const program_output whole = run("--out whole" + shots);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::string args = "--stats --start-frame 600 --length 3 --keys 3:Down,20:Down,25:Comma" + shots;
    const program_output kept = run(args + " --out kept");
    const program_output again = run(args + " --out again", "QUILLON_SNAPSHOTS=0");
    // Ten variables of 110 kB: each within what exec takes, more than a request holds.
    for (int i = 0; i < 10; ++i) setenv(("QUILLON_TEST_BULK" + std::to_string(i)).c_str(), std::string(110000, 'x').c_str(), 1);
    const program_output bulky = run(args + " --out bulky");
    for (int i = 0; i < 10; ++i) unsetenv(("QUILLON_TEST_BULK" + std::to_string(i)).c_str());
    ASSERT_EQ(kept.status, 0) << kept.err;
    for (const program_output* r : {&again, &bulky}) {
        EXPECT_EQ(r->status, kept.status) << r->err;
        EXPECT_EQ(r->out, kept.out);
        EXPECT_EQ(without_times(r->err), without_times(kept.err));
    }
    for (const char* lands : {"(frame 552)\n", "(frame 518)\n", "(frame 521)\n"})
        EXPECT_NE(kept.err.find(lands), std::string::npos) << lands << kept.err;
    for (long shot : {518L, 521L, 524L})
        for (const char* out : {"kept", "again", "bulky"}) {
            const std::string got = slurp(dir / out / shot_name(shot));
            EXPECT_FALSE(got.empty()) << out << " " << shot;
            EXPECT_TRUE(got == slurp(dir / "whole" / shot_name(shot))) << out << ": frame " << shot << " differs";
        }
}

// The processes a window run leaves behind it on the way (the keeper, its snapshots,
// the players) end with the original process: when the show ends, when the original is
// told to end (it passes the signal on; sent to the whole process group as well, the
// player takes the two for one), and when it is killed outright. The test takes in
// what the original leaves (a subreaper), so every one of them can be waited for.
TEST_F(Seek, NoProcessOfASeekOutlivesTheProgram) {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const char* held = "3:Down,10:Space,1000000:Space";   // paused after the landing
    const struct {
        int signal;   // 0: the show ends by itself
        bool whole_group;
        int status;
        const char* keys;
    } cases[] = {
        {0, false, 0, "3:Down"},
        {SIGTERM, false, 128 + SIGTERM, held},
        {SIGINT, true, 128 + SIGINT, held},
        {SIGKILL, false, -1, held},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        fs::remove_all(dir / "held");
        size_t members = 0;
        std::string cmdline;
        program_stop stop;
        stop.signal = c.signal;
        stop.own_group = true;
        stop.whole_group = c.whole_group;
        stop.before = [&](pid_t pid) {
            cmdline = proc_text("/proc/" + std::to_string(pid) + "/cmdline");
            std::error_code ec;
            for (const fs::directory_entry& e : fs::directory_iterator("/proc", ec)) {
                const std::string name = e.path().filename().string();
                if (name.find_first_not_of("0123456789") != std::string::npos) continue;
                std::istringstream stat(proc_text(e.path() / "stat"));
                std::string pid_text, command, state;
                long ppid = 0, group = 0;
                // The command is in parentheses and has no blank: ours is "quillon".
                if (stat >> pid_text >> command >> state >> ppid >> group && group == pid) ++members;
            }
        };
        const program_output r = run_program_until(
            dir,
            "--window --nosound --fps 10 --start-frame 600 --length 3 --shots 555 --out held --data " +
                shell_quote(QUILLON_DATA_DIR) + " --keys " + c.keys,
            dir / "held" / shot_name(555), "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy", stop);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find("(frame 552)\n"), std::string::npos) << r.err;
        if (c.signal != 0) {
            // Held by a player made from a copy, the original unchanged (not started again).
            EXPECT_GE(members, 3u) << "the original, the keeper and the player at least";
            EXPECT_EQ(cmdline.find(std::string("--start-frame") + '\0' + "552"), std::string::npos) << "started again";
        }
        // Whatever was left of the group came to the test: wait until none is left.
        while (waitpid(-r.pid, nullptr, 0) > 0 || errno == EINTR) {
        }
        EXPECT_EQ(kill(-r.pid, 0), -1);
        EXPECT_EQ(errno, ESRCH);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// --loop plays a clip again and again from its start, until Esc.
TEST_F(Seek, ALoopedClipPlaysAgainFromItsStart) {
    const program_output r = run("--start-frame 600 --length 1 --loop --keys 25:Escape");
    EXPECT_EQ(r.status, 0) << r.err;
    size_t starts = 0;
    for (size_t at = r.err.find("quillon: at 0:59.90 (frame 600)\n"); at != std::string::npos;
         at = r.err.find("quillon: at 0:59.90 (frame 600)\n", at + 1))
        ++starts;
    EXPECT_EQ(starts, 3u) << "ten frames a round, Escape in the third\n" << r.err;
}

// A start past the show's end is a failure that says how long the show is.
TEST_F(Seek, AStartPastTheEndSaysSo) {
    const program_output r = run("--start 20:00");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("quillon: the show ends before frame " + std::to_string(20 * 60 * fps + 1) + ", after "),
              std::string::npos)
        << r.err;
}

}  // namespace
