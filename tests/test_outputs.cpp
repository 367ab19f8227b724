// Outputs from the outside: every name means the directory the program was started
// in, every target is checked before the show, a file appears only when complete, a
// link at the target is replaced rather than followed, and a failed output is never
// success.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

class Outputs : public testing::Test {
protected:
    const temp_dir scratch{"quillon-outputs"};
    const fs::path dir = scratch.path;
    void SetUp() override {
        // A copy of our own: a fault here must not damage the shared data.
        fs::copy(QUILLON_DATA_DIR, dir / "data", fs::copy_options::recursive);
    }
    program_output run(const std::string& args, const std::string& env = "") {
        return run_program(dir, "--headless --nosound --fps 10 --part tunnelfx --data data " + args, env);
    }
    // Files other than the run's own captures and the named ones: leftovers.
    std::vector<std::string> strays(const fs::path& where, std::vector<std::string> expected) {
        expected.insert(expected.end(), {"out.txt", "err.txt", "data"});
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(where)) {
            const std::string name = e.path().filename().string();
            if (std::find(expected.begin(), expected.end(), name) == expected.end()) found.push_back(name);
        }
        return found;
    }
    static std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }
};

TEST_F(Outputs, RelativeWavLandsInTheStartDirectoryAndLeavesTheModuleAlone) {
    const std::string module = slurp(dir / "data" / "quillon.xm");
    program_output r = run("--wav quillon.xm");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(dir / "data" / "quillon.xm"), module);
    EXPECT_EQ(slurp(dir / "quillon.xm").substr(0, 4), "RIFF");
    EXPECT_EQ(strays(dir, {"quillon.xm"}), std::vector<std::string>{});
    std::vector<std::string> data_files;
    for (const auto& e : fs::directory_iterator(QUILLON_DATA_DIR)) data_files.push_back(e.path().filename().string());
    EXPECT_EQ(strays(dir / "data", data_files), std::vector<std::string>{});
}

TEST_F(Outputs, LinkAtTheTargetIsReplacedNotFollowed) {
    { std::ofstream(dir / "victim") << "precious"; }
    fs::create_symlink("victim", dir / "take.wav");
    program_output r = run("--wav take.wav --overwrite");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(dir / "victim"), "precious");
    EXPECT_FALSE(fs::is_symlink(dir / "take.wav"));
    EXPECT_EQ(slurp(dir / "take.wav").substr(0, 4), "RIFF");
}

// Each bad target stops the program before the show: nothing on stdout, the cause on
// stderr, nothing written.
TEST_F(Outputs, BadTargetsStopBeforeTheShow) {
    fs::create_directories(dir / "adir");
    { std::ofstream(dir / "afile") << "x"; }
    { std::ofstream(dir / "afile.mp4") << "x"; }
    fs::create_symlink("nowhere", dir / "alink.wav");
    { std::ofstream(dir / "data" / "clip.mp4") << "x"; }
    const std::string module = slurp(dir / "data" / "quillon.xm");
    struct row {
        const char* args;
        int status;
        const char* first_err;
    } rows[] = {
        {"--wav adir", 1, "quillon: --wav adir: is a directory"},
        {"--wav missing/take.wav", 1, "quillon: --wav "},
        {"--wav afile/take.wav", 1, "quillon: --wav "},
        {"--wav ''", 2, "quillon: --wav needs a file name"},
        {"--shots 1 --out afile", 1, "quillon: --out "},
        // Where access() says yes to root but nothing can be created.
        {"--shots 5000 --out /sys", 1, "quillon: --out /sys: "},
        {"--out ''", 2, "quillon: --out needs a directory"},
        {"--video ''", 2, "quillon: --video needs a file name"},
        {"--video take.avi", 2, "quillon: --video take.avi: the recording is written as .mp4, .mkv or .mov"},
        {"--video take", 2, "quillon: --video take: the recording is written as .mp4, .mkv or .mov"},
        {"--video adir/", 2, "quillon: --video adir/: the recording is written as .mp4, .mkv or .mov"},
        {"--video missing/take.mp4", 1, "quillon: --video "},
        {"--video adir.mp4/", 2, "quillon: --video adir.mp4/: the recording is written as .mp4, .mkv or .mov"},
        {"--wav data/quillon.xm", 1, "quillon: --wav data/quillon.xm: is one of the show's data files"},
        {"--wav data/../data/quillon.xm", 1, "quillon: --wav data/../data/quillon.xm: is one of the show's data files"},
        {"--video data/clip.mp4", 1, "quillon: --video data/clip.mp4: is one of the show's data files"},
        // What is there stays, a link (even to nothing) as much as a file, unless asked.
        {"--wav afile", 1, "quillon: --wav afile: the file exists; --overwrite replaces it"},
        {"--wav alink.wav", 1, "quillon: --wav alink.wav: the file exists; --overwrite replaces it"},
        {"--video afile.mp4", 1, "quillon: --video afile.mp4: the file exists; --overwrite replaces it"},
    };
    for (const row& c : rows) {
        program_output r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(first_line(r.err).rfind(c.first_err, 0), 0u) << c.args << "\n" << r.err;
    }
    EXPECT_EQ(strays(dir, {"adir", "afile", "afile.mp4", "alink.wav"}), std::vector<std::string>{});
    EXPECT_EQ(slurp(dir / "afile"), "x");
    EXPECT_EQ(slurp(dir / "afile.mp4"), "x");
    EXPECT_TRUE(fs::is_empty(dir / "adir"));
    EXPECT_EQ(slurp(dir / "data" / "quillon.xm"), module);
    EXPECT_EQ(slurp(dir / "data" / "clip.mp4"), "x");
}

// A write that fails during the show (here the file size limit stands in for a full
// disk) ends the run with status 1 at once, and leaves neither the target nor a
// temporary behind.
TEST_F(Outputs, WriteErrorDuringTheShowStopsItWithStatus1) {
    const std::string cmd = "ulimit -f 64; trap '' XFSZ; " +
                            program_command(dir, "--headless --nosound --fps 10 --part tunnelfx --data data --wav take.wav", "");
    program_output r = program_result(dir, std::system(cmd.c_str()));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(first_line(r.err), "quillon: writing the WAV file " + (dir / "take.wav").string() + " failed: File too large")
        << r.err;
    EXPECT_EQ(r.out.find("End of Show"), std::string::npos);
    EXPECT_EQ(strays(dir, {}), std::vector<std::string>{});
}

// A shot past the run's last frame, whether the show or a clip ends it, was asked for
// and never written: the shots reached are written, the others named, and status 1.
TEST_F(Outputs, ShotsPastTheLastFrameAreAFailedOutput) {
    struct row {
        const char* args;
        const char* says;
    } rows[] = {
        {"--shots 3,99999999,100000000 --out shots",
         "quillon: --shots 99999999,100000000: not written, the show ends after "},
        {"--shots 3,11 --length 1 --out clip", "quillon: --shots 11: not written, the show ends after 10 frames (0:01)\n"},
    };
    for (const row& c : rows) {
        program_output r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    }
    EXPECT_TRUE(fs::is_regular_file(dir / "shots" / "shot-000003.png"));
    EXPECT_TRUE(fs::is_regular_file(dir / "clip" / "shot-000003.png"));
    EXPECT_EQ(strays(dir / "clip", {"shot-000003.png"}), std::vector<std::string>{});
}

// A full disk (a 16 kB tmpfs in a mount namespace of the run's own): every output names
// its file and the system's reason, the run ends with status 1, and nothing is left in
// the full directory.
TEST_F(Outputs, FullDiskGivesTheFileAndTheSystemsReason) {
    if (std::system("unshare -rm true > /dev/null 2>&1") != 0) GTEST_SKIP() << "no mount namespace for a small tmpfs";
    const bool ffmpeg = std::system("command -v ffmpeg > /dev/null") == 0;
    const std::string full = (dir / "full").string();
    // The video's two encoders race to fill the disk: either may be the one to say so.
    struct {
        const char* args;
        std::string first_err_start;
    } cases[] = {
        {"--wav full/take.wav", "quillon: writing the WAV file " + full + "/take.wav failed"},
        {"--shots 1,2 --out full", "quillon: cannot write " + full + "/shot-000001.png"},
        {"--video full/take.mp4", "quillon: --video: ffmpeg stopped taking "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        if (std::string(c.args).find("--video") == 0 && !ffmpeg) continue;
        fs::create_directories(dir / "full");
        std::string run = program_command(dir, std::string("--headless --nosound --fps 10 --part tunnelfx --data data ") + c.args, "");
        run.erase(run.find("exec "), 5);   // the shell stays, to list what is left
        const std::string inside = "mount -t tmpfs -o size=16k none full && { " + run + "; }; s=$?; ls -A full > left.txt; exit $s";
        const std::string cmd = "cd " + shell_quote(dir.string()) + " && unshare -rm sh -c " + shell_quote(inside);
        program_output r = program_result(dir, std::system(cmd.c_str()));
        EXPECT_EQ(r.status, 1) << r.err;
        // Our first word on it, past the progress lines and what ffmpeg said itself.
        std::istringstream err(r.err);
        std::string line;
        while (std::getline(err, line) && (line.rfind("quillon: ", 0) != 0 || line.rfind("quillon: recording", 0) == 0)) {
        }
        EXPECT_EQ(line.rfind(c.first_err_start, 0), 0u) << r.err;
        const std::string reason = ": No space left on device";
        EXPECT_TRUE(line.size() > reason.size() && line.compare(line.size() - reason.size(), reason.size(), reason) == 0)
            << r.err;
        ASSERT_TRUE(fs::exists(dir / "left.txt"));
        EXPECT_EQ(slurp(dir / "left.txt"), "");
        fs::remove(dir / "left.txt");
    }
}

// A run killed while writing (SIGKILL, a power cut) leaves its hidden temporaries
// next to the target; the next run for that target removes them, and only them: names
// of the program's own pattern for that file, that no live process holds.
TEST_F(Outputs, TemporariesADeadRunLeftAreRemovedAndNothingElse) {
    const std::vector<std::string> stale = {".take.wav.AbC123.part", ".take.wav.x9Y8z7"};
    const std::vector<std::string> kept = {".take.wav.Held00.part",     // a live run's: its lock is held
                                           ".take.wav.short.part",      // not six characters
                                           ".take.wav.AbC123.part.bak", ".take.wav.AbC123.toolongsuffix",
                                           ".other.wav.AbC123.part",    "take.wav.AbC123.part",
                                           ".take.wav.Link00.part"};    // a link: never followed nor removed
    for (const std::string& name : stale) std::ofstream(dir / name) << "half a file";
    for (const std::string& name : kept)
        if (name != ".take.wav.Link00.part") std::ofstream(dir / name) << "someone's";
    fs::create_symlink(dir / "victim", dir / ".take.wav.Link00.part");
    std::ofstream(dir / "victim") << "precious";
    const int held = open((dir / ".take.wav.Held00.part").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    program_output r = run("--wav take.wav");
    close(held);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(first_line(r.err),
              "quillon: removed 2 temporary files that an earlier run left next to " + (dir / "take.wav").string());
    for (const std::string& name : stale) EXPECT_FALSE(fs::exists(dir / name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(dir / name))) << name;
    EXPECT_EQ(slurp(dir / "victim"), "precious");
    EXPECT_EQ(slurp(dir / "take.wav").substr(0, 4), "RIFF");
}

// ffmpeg is found by absolute path before the show enters the data directory: a
// program of that name in the data (or the start directory) is never run.
TEST_F(Outputs, FfmpegIsNeverTakenFromARelativePathEntry) {
    for (const fs::path& d : {dir, dir / "data"}) {
        std::ofstream(d / "ffmpeg") << "#!/bin/sh\ntouch " << (dir / "ran").string() << "\n";
        fs::permissions(d / "ffmpeg", fs::perms::owner_all);
    }
    program_output r = run("--video take.mp4", "PATH=.:");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(first_line(r.err), "quillon: --video needs ffmpeg on PATH (Debian package ffmpeg)");
    EXPECT_FALSE(fs::exists(dir / "ran"));
    EXPECT_FALSE(fs::exists(dir / "take.mp4"));
}

}  // namespace
