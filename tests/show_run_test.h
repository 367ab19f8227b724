// A test that runs the program on the generated data: a fresh directory of its own,
// removed afterwards, and a skip while the data has not been generated.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "temp_dir.h"

class show_run_test : public ::testing::Test {
    const temp_dir scratch_;   // before dir, which names it

protected:
    explicit show_run_test(const std::string& prefix) : scratch_("quillon-" + prefix + "run") {}

    const std::filesystem::path dir = scratch_.path;

    void SetUp() override {
        if (!std::filesystem::exists(std::filesystem::path(QUILLON_DATA_DIR) / "quillon.xm"))
            GTEST_SKIP() << "the data files are not generated yet (" << QUILLON_DATA_DIR << ")";
    }
};
