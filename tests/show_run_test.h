// A test that runs the program on the generated data: a fresh directory of its own
// under the build tree (named after the test), removed afterwards, and a skip while
// the data has not been generated.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class show_run_test : public ::testing::Test {
protected:
    explicit show_run_test(std::string prefix) : prefix_(std::move(prefix)) {}

    std::filesystem::path dir;

    void SetUp() override {
        dir = std::filesystem::path(QUILLON_BINARY_DIR) /
              (prefix_ + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        if (!std::filesystem::exists(std::filesystem::path(QUILLON_DATA_DIR) / "quillon.xm"))
            GTEST_SKIP() << "the data files are not generated yet (" << QUILLON_DATA_DIR << ")";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

private:
    std::string prefix_;
};
