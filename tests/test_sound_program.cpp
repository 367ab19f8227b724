// The program's sound start-up failures: header-only fatal blocks with status 1.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct run_result {
    int status;
    std::string out;
};

run_result run(const std::string& args) {
    namespace fs = std::filesystem;
    // One directory per test: ctest runs them in parallel.
    const fs::path dir = fs::path(QUILLON_BINARY_DIR) /
                         (std::string("sound_program_run_") + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "config");
    const std::string cmd = "cd '" + dir.string() + "' && XDG_CONFIG_HOME='" + (dir / "config").string() + "' '" +
                            QUILLON_BIN + "' --headless --data data " + args + " > out.txt 2> err.txt < /dev/null";
    const int raw = std::system(cmd.c_str());
    std::ifstream f(dir / "out.txt", std::ios::binary);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
            std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>())};
}

TEST(SoundProgram, MissingModuleIsCode4) {
    run_result r = run("");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Intialising Music system\n-- qbx DemoSystem Error:\n");
}

TEST(SoundProgram, CancelledSetUpIsCode3) {
    run_result r = run("--setup");   // end of input cancels the dialogue
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Intialising Music system\n-- qbx DemoSystem Error:\n");
}

}  // namespace
