// A directory of a test's own that no other run shares (copies of the suite run at once,
// in one build tree or in two): made fresh under the system's temporary directory and
// removed, with everything in it, when the test is done with it.
#pragma once
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

struct temp_dir {
    std::filesystem::path path;

    explicit temp_dir(const std::string& prefix = "quillon") {
        std::string name = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(name.data()))
            throw std::filesystem::filesystem_error("cannot make a temporary directory", name,
                                                    std::error_code(errno, std::generic_category()));
        path = name;
    }
    ~temp_dir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return path / name; }
    // The name of an entry inside, as the readers and writers under test take it.
    std::string at(const std::string& name) const { return (path / name).string(); }
};
