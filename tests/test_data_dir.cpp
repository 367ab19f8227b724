// The data directory: held open and used for every data file, while the working
// directory stays the one the program was started in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/data_dir.h"
#include "platform/files/data_file.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a scratch tree holding a file f at the start, in data and in other/deeper, each
// with its own text, so the text read back tells which directory a relative name was resolved in.
// SetUp builds the tree and moves the process into it, and the tests then enter and leave data
// directories. The held directory and the working directory both outlive a test object, so
// TearDown puts both back.
class DataDir : public ::testing::Test {
protected:
    fs::path start, before;
    void SetUp() override {
        before = fs::current_path();
        // The process id and the test name keep tests running at the same time out of each other's
        // trees.
        start = fs::temp_directory_path() /
                ("quillon-datadir-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(start);
        fs::create_directories(start / "data");
        fs::create_directories(start / "other" / "deeper");
        std::ofstream(start / "data" / "f") << "in data";
        std::ofstream(start / "other" / "deeper" / "f") << "deeper";
        std::ofstream(start / "f") << "at the start";
        fs::current_path(start);
    }
    void TearDown() override {
        std::string error;
        data_dir_leave(error);
        // Step out of the tree before removing it, or the process would be left in a deleted
        // directory.
        fs::current_path(before);
        fs::remove_all(start);
    }
    static std::string read(const char* name) {
        std::vector<unsigned char> bytes;
        std::string why;
        // A failed read returns its reason in parentheses, so the comparison that fails prints the
        // cause.
        if (!data_file_read(name, 1000, bytes, why)) return "(" + why + ")";
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_F(DataDir, FilesComeFromItWhileTheWorkingDirectoryStays) {
    std::string error;
    ASSERT_TRUE(data_dir_enter("data", error)) << error;
    // The temporary directory may be reached through a symbolic link, while the working directory
    // is reported resolved.
    EXPECT_EQ(fs::current_path(), fs::canonical(start));
    EXPECT_EQ(read("f"), "in data");
    EXPECT_EQ(read((start / "f").c_str()), "at the start") << "an absolute name is itself";
    EXPECT_EQ(data_dir_path_of("f"), (fs::canonical(start / "data") / "f").string());
    ASSERT_TRUE(data_dir_leave(error)) << error;
    EXPECT_EQ(data_dir_fd(), AT_FDCWD);
    EXPECT_EQ(read("f"), "at the start");
    EXPECT_TRUE(data_dir_leave(error)) << "leaving twice is nothing to do";
    EXPECT_EQ(fs::current_path(), fs::canonical(start));
}

// A second directory is found from the start, as its name was meant; the held directory
// is read whatever happens to the names around it.
TEST_F(DataDir, EveryEnterIsFromTheStartAndTheHeldDirectoryFollowsNoName) {
    std::string error;
    ASSERT_TRUE(data_dir_enter("other/deeper", error)) << error;
    EXPECT_EQ(read("f"), "deeper");
    // Looked up from other/deeper, this name would not exist.
    ASSERT_TRUE(data_dir_enter("data", error)) << error;
    EXPECT_EQ(read("f"), "in data");
    // No directory is called data any more, so the next read can succeed only through the one held
    // open.
    fs::rename(start / "data", start / "moved");
    EXPECT_EQ(read("f"), "in data");
}

TEST_F(DataDir, AFailureNamesTheDirectoryAndTheCauseAndLeavesNone) {
    std::ofstream(start / "plain.txt") << "x";
    const struct {
        const char* dir;
        const char* cause;
    } cases[] = {
        {"missing", "No such file or directory"},
        {"plain.txt", "Not a directory"},
        {"", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        std::string error;
        // Hold a directory first, so the failed enter has one to drop; other has no f directly in
        // it.
        ASSERT_TRUE(data_dir_enter("other", error)) << error;
        EXPECT_FALSE(data_dir_enter(c.dir, error));
        EXPECT_EQ(error, std::string("cannot enter the data directory ") + c.dir + ": " + c.cause);
        EXPECT_EQ(data_dir_fd(), AT_FDCWD);
        EXPECT_EQ(read("f"), "at the start");
        EXPECT_EQ(fs::current_path(), fs::canonical(start));
    }
}

}  // namespace
