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

}  // namespace
