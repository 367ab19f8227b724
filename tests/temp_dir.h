// A directory of a test's own that no other run shares (copies of the suite run at once,
// in one build tree or in two): made fresh, under the system's temporary directory or a
// base given, and removed with everything in it when the test is done with it, unless
// kept for a person to look at.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

struct temp_dir {
    std::filesystem::path path;

    explicit temp_dir(const std::string& prefix = "quillon",
                      const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        std::string name = (base / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(name.data()))
            throw std::filesystem::filesystem_error("cannot make a temporary directory", name,
                                                    std::error_code(errno, std::generic_category()));
        path = name;
    }
    ~temp_dir() {
        std::error_code ignored;
        // A forked death-test child that exits leaves it to the test that made it.
        if (!kept && getpid() == owner) std::filesystem::remove_all(path, ignored);
    }
    void keep() { kept = true; }
    void clear() const {   // empties it, keeping the name
        for (const auto& entry : std::filesystem::directory_iterator(path)) std::filesystem::remove_all(entry.path());
    }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return path / name; }
    // The name of an entry inside, as the readers and writers under test take it.
    std::string at(const std::string& name) const { return (path / name).string(); }

private:
    bool kept = false;
    pid_t owner = getpid();
};

// The directory of this run of a test program, shared with the children its death tests
// start (a "threadsafe" death test runs the test again from its start, and must name the
// files the parent made): made by the first call, removed when the program ends.
inline const std::filesystem::path& run_dir() {
    static const std::filesystem::path dir = [] {
        if (const char* inherited = std::getenv("QUILLON_TEST_RUN_DIR")) return std::filesystem::path(inherited);
        static temp_dir made("quillon-test");
        setenv("QUILLON_TEST_RUN_DIR", made.path.c_str(), 1);
        return made.path;
    }();
    return dir;
}
