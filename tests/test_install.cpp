// cmake --install puts the program, its data, the manual page, the menu entry, its icon,
// its AppStream metadata and the licence under the prefix, and the installed program
// finds its data from anywhere; the uninstall target takes them all away again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "program_run.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

TEST(Install, InstalledProgramRunsWithoutOptionsFromAnyDirectory) {
    if (!fs::exists(fs::path(QUILLON_DATA_DIR) / "quillon.xm"))
        GTEST_SKIP() << "the data files are not generated yet (" << QUILLON_DATA_DIR << ")";
    // The build tree keeps one install manifest, the list the uninstall target removes:
    // copies of this test in one tree (the suite run twice at once) take turns with it.
    struct turn {
        int fd = open(QUILLON_BINARY_DIR "/install_test.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ~turn() {
            if (fd >= 0) close(fd);
        }
    } held;
    ASSERT_GE(held.fd, 0);
    ASSERT_EQ(flock(held.fd, LOCK_EX), 0);
    const temp_dir scratch("quillon-install");
    const fs::path prefix = scratch / "prefix";
    const std::string install = "cmake --install " + shell_quote(QUILLON_BINARY_DIR) + " --prefix " +
                                shell_quote(prefix.string()) + " > " + shell_quote(scratch.at("install.log")) + " 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << slurp(scratch / "install.log");
    for (const char* file : {"bin/quillon", "share/quillon/quillon.xm", "share/quillon/LOGO.DAT",
                             "share/man/man6/quillon.6.gz", "share/applications/quillon.desktop",
                             "share/icons/hicolor/scalable/apps/quillon.svg",
                             "share/metainfo/org.quillon.Quillon.metainfo.xml", "share/doc/quillon/copyright",
                             "share/doc/quillon/changelog.gz"})
        EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
    EXPECT_FALSE(fs::exists(prefix / "share/quillon/.datagen.stamp")) << "the build's stamp is not data";
    EXPECT_NE(slurp(prefix / "share/doc/quillon/copyright").find("MIT License"), std::string::npos);
    const std::string desktop = slurp(prefix / "share/applications/quillon.desktop");
    EXPECT_NE(desktop.find("\nExec=quillon\n"), std::string::npos);
    EXPECT_NE(desktop.find("\nIcon=quillon\n"), std::string::npos);

    // No --data, no QUILLON_DATA, a directory with nothing in it, and a prefix other
    // than the one the build was configured with.
    const fs::path elsewhere = prefix / "elsewhere";
    fs::create_directories(elsewhere);
    const std::string cmd = "cd " + shell_quote(elsewhere.string()) + " && QUILLON_DATA= " +
                            shell_quote((prefix / "bin/quillon").string()) +
                            " --headless --nosound --part tunnelfx --keys 2:Escape > out.txt 2> err.txt < /dev/null";
    const int raw = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << slurp(elsewhere / "err.txt");
    EXPECT_NE(slurp(elsewhere / "out.txt").find("qbx demosystem Vesa 2.0 support\n"), std::string::npos);

    // Uninstalled: nothing the install put there is left, and nothing else is touched.
    fs::remove_all(elsewhere);
    const std::string uninstall = "cmake --build " + shell_quote(QUILLON_BINARY_DIR) + " --target uninstall > " +
                                  shell_quote(scratch.at("uninstall.log")) + " 2>&1";
    ASSERT_EQ(std::system(uninstall.c_str()), 0) << slurp(scratch / "uninstall.log");
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(prefix))
        if (!e.is_directory()) left.push_back(e.path().string());
    EXPECT_EQ(left, std::vector<std::string>{}) << slurp(scratch / "uninstall.log");
    EXPECT_FALSE(fs::exists(prefix / "share/quillon"));
    EXPECT_FALSE(fs::exists(prefix / "share/doc/quillon"));
}
