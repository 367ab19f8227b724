// Memory the show cannot go on without: a refusal is a clear message and status 1,
// never a picture drawn through a null pointer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "main/memory.h"
#include "program_run.h"
#include "sanitized_build.h"

namespace {

TEST(Memory, WhatCanBeHadIsZeroed) {
    auto* p = static_cast<unsigned char*>(calloc_or_quit(1000, 3, "the test"));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(p[i], 0);
    std::free(p);
}

TEST(Memory, ARefusalSaysWhatWasWantedAndEndsWithStatusOne) {
    if (sanitized) GTEST_SKIP() << "the sanitizer stops a refused allocation itself";
    const std::string out = (std::filesystem::temp_directory_path() /
                             ("quillon-memory-" + std::to_string(getpid()) + ".txt")).string();
    EXPECT_EXIT(
        {
            if (!std::freopen(out.c_str(), "w", stdout)) std::_Exit(99);
            calloc_or_quit(SIZE_MAX / 8, 16, "the zoom blur picture");
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(slurp(out), "Error: not enough memory for the zoom blur picture\n");
    std::filesystem::remove(out);
}

}  // namespace
