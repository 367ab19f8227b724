// Entering and leaving the data directory: the way back is the directory the program
// started in, whatever was entered and however it was named.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/data_dir.h"

namespace fs = std::filesystem;

namespace {

class DataDir : public ::testing::Test {
protected:
    fs::path start, before;
    void SetUp() override {
        before = fs::current_path();
        start = fs::temp_directory_path() /
                ("quillon-datadir-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(start);
        fs::create_directories(start / "data");
        fs::create_directories(start / "other" / "deeper");
        fs::current_path(start);
    }
    void TearDown() override {
        std::string error;
        data_dir_leave(error);
        fs::current_path(before);
        fs::remove_all(start);
    }
};

TEST_F(DataDir, EntersAndLeavesBackToTheStart) {
    std::string error;
    ASSERT_TRUE(data_dir_enter("data", error)) << error;
    EXPECT_EQ(fs::current_path(), fs::canonical(start / "data"));
    ASSERT_TRUE(data_dir_leave(error)) << error;
    EXPECT_EQ(fs::current_path(), fs::canonical(start));
    EXPECT_TRUE(data_dir_leave(error)) << "leaving twice is nothing to do";
    EXPECT_EQ(fs::current_path(), fs::canonical(start));
}

// A second directory is found from the start, as its name was meant; the way back is
// still the start even when the start has been renamed meanwhile.
TEST_F(DataDir, EveryEnterIsFromTheStartAndTheWayBackFollowsNoName) {
    std::string error;
    ASSERT_TRUE(data_dir_enter("other/deeper", error)) << error;
    ASSERT_TRUE(data_dir_enter("data", error)) << error;
    EXPECT_EQ(fs::current_path(), fs::canonical(start / "data"));
    const fs::path moved = start.string() + "-moved";
    fs::remove_all(moved);
    fs::rename(start, moved);
    start = moved;
    ASSERT_TRUE(data_dir_leave(error)) << error;
    EXPECT_EQ(fs::current_path(), fs::canonical(moved));
}

TEST_F(DataDir, AFailureNamesTheDirectoryAndTheCauseAndStaysAtTheStart) {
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
        ASSERT_TRUE(data_dir_enter("other", error)) << error;
        EXPECT_FALSE(data_dir_enter(c.dir, error));
        EXPECT_EQ(error, std::string("cannot enter the data directory ") + c.dir + ": " + c.cause);
        EXPECT_EQ(fs::current_path(), fs::canonical(start));
    }
}

}  // namespace
