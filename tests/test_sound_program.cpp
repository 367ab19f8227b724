// The program's sound start-up failures: header-only fatal blocks with status 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program_run.h"
#include "show_output.h"
#include "temp_dir.h"

namespace {

struct run_result {
    int status;
    std::string out, err;
};

run_result run(const std::string& args) {
    namespace fs = std::filesystem;
    const temp_dir scratch("quillon-sound-program");
    const fs::path& dir = scratch.path;
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "config");
    const program_output p =
        run_program(dir, "--headless --data data " + args, "XDG_CONFIG_HOME=" + shell_quote((dir / "config").string()));
    return {p.status, p.out, p.err};
}

TEST(SoundProgram, MissingModuleIsCode4) {
    run_result r = run("");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, show::music_line + show::fatal_header);
}

TEST(SoundProgram, CancelledSetUpIsCode3) {
    run_result r = run("--setup");   // end of input cancels the dialogue
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, show::music_line + show::fatal_header);
    EXPECT_NE(r.err.find("Sound set-up cancelled"), std::string::npos) << r.err;
}

// A sound device that cannot be had is said once a run, not again at every jump (each
// starts the program again), and the show goes on without sound.
TEST(SoundProgram, AFailedDeviceIsSaidOncePerRun) {
    namespace fs = std::filesystem;
    const temp_dir scratch("quillon-sound-program");
    const program_output p = run_program(scratch.path,
                                         "--data " + shell_quote(QUILLON_DATA_DIR) +
                                             " --part zblur --keys 5:Right,10:Home,15:Escape",
                                         "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=nonexistent XDG_CONFIG_HOME=" +
                                             shell_quote((scratch.path / "config").string()));
    EXPECT_EQ(p.status, 0) << p.err;
    const std::string said = "quillon: sound output failed";
    const size_t first = p.err.find(said);
    EXPECT_NE(first, std::string::npos) << p.err;
    EXPECT_EQ(p.err.find(said, first + 1), std::string::npos) << p.err;
}

}  // namespace
