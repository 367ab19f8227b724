// Shared helpers for the 3D engine tests: archive bytes built in the test, a scratch
// directory to read them from, universes on the heap, and fatal-report capture.
#pragma once
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine3d/records.h"

// Little-endian record builder in the archive's format.
struct archive_bytes {
    std::vector<unsigned char> b;
    archive_bytes& name(const std::string& n) {
        unsigned char field[12] = {};
        std::memcpy(field, n.data(), n.size() < 12 ? n.size() : 12);
        b.insert(b.end(), field, field + 12);
        return i32(0x12345678);   // the word the reader skips
    }
    archive_bytes& i32(int32_t v) {
        for (int k = 0; k < 4; k++) b.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * k)));
        return *this;
    }
    archive_bytes& u16(int v) {
        b.push_back(static_cast<unsigned char>(v));
        b.push_back(static_cast<unsigned char>(v >> 8));
        return *this;
    }
    archive_bytes& byte(int v) {
        b.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    archive_bytes& vertices(const std::string& n, const std::vector<std::array<int, 3>>& v) {
        name(n).i32(static_cast<int>(v.size()));
        for (auto& p : v) i32(p[0]).i32(p[1]).i32(p[2]);
        return *this;
    }
    archive_bytes& triples(const std::string& n, const std::vector<std::array<int, 3>>& v) { return vertices(n, v); }
    archive_bytes& uvs(const std::string& n, const std::vector<std::array<int, 2>>& v) {
        name(n).i32(static_cast<int>(v.size()));
        for (auto& p : v) i32(p[0]).i32(p[1]);
        return *this;
    }
    // An image whose texel (x, y) is (r, g, b) = f(x, y).
    template <typename F>
    archive_bytes& image(const std::string& n, int w, int h, F f) {
        name(n).i32(w).i32(h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                auto c = f(x, y);
                byte(c[0]).byte(c[1]).byte(c[2]);
            }
        return *this;
    }
    void write(const std::string& path) const {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    }
};

inline void write_text(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// A fresh directory that is the current one for the test's lifetime (the readers open
// names relative to the current directory, as the show does inside "data").
struct scratch_dir {
    std::filesystem::path old, dir;
    scratch_dir() {
        old = std::filesystem::current_path();
        std::string tmpl = (std::filesystem::temp_directory_path() / "quillon_engine_XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        std::filesystem::current_path(dir);
    }
    ~scratch_dir() {
        std::filesystem::current_path(old);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

inline std::unique_ptr<TUNIVERSE> new_universe(const char* dat = "T.DAT", const char* os = "T.OS") {
    auto u = std::make_unique<TUNIVERSE>();
    std::strcpy(u->nomefiledat, dat);
    std::strcpy(u->nomefileos, os);
    return u;
}

// Fatal blocks go to stdout; death tests match stderr, so send one to the other (the
// file-and-cause line on stderr is the bad-data table's to check).
#define EXPECT_FATAL(stmt, text)                                                     \
    EXPECT_EXIT(                                                                     \
        {                                                                            \
            dup2(2, 1);                                                              \
            const int quiet = open("/dev/null", O_WRONLY);                           \
            if (quiet >= 0) dup2(quiet, 2);                                          \
            stmt;                                                                    \
        },                                                                           \
        ::testing::ExitedWithCode(1), ::testing::StrEq(std::string("-- qbx DemoSystem Error:\n") + (text)))
