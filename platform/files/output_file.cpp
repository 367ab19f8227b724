/*
 * Vets output names before anything is written, and gathers write failures while the program runs.
 * A check turns the name into an absolute path, refuses what must not be replaced and proves the
 * directory writable by creating a file in it. output_protect_directory must be called before
 * output_check_target, since an empty protected_dir switches that test off. Failures meet in one
 * atomic flag, which output_stop_if_failed turns into a quit.
 */
#include "platform/files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <atomic>
#include <system_error>
#include <vector>

#include "platform/command/options.h"
#include "platform/command/shutdown.h"

namespace fs = std::filesystem;

namespace {

bool writable_directory(const fs::path& dir, std::string& error) {
    struct stat st{};
    if (stat(dir.c_str(), &st) != 0) {
        error = dir.string() + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = dir.string() + ": not a directory";
        return false;
    }
    if (access(dir.c_str(), W_OK | X_OK) != 0) {
        error = dir.string() + ": " + std::strerror(errno);
        return false;
    }
    // access() answers yes for root anywhere, even where nothing can be created (/sys):
    // a file of our own, created exclusively and removed at once, says for real.
    std::string probe = (dir / ".quillon-probe-XXXXXX").string();
    // mkstemp writes the real name over the X's in probe, which is the name unlink needs below.
    const int fd = mkstemp(probe.data());
    if (fd < 0) {
        error = dir.string() + ": " + std::strerror(errno);
        return false;
    }
    close(fd);
    unlink(probe.c_str());
    return true;
}

std::string protected_dir;

}  // namespace

void output_protect_directory(const std::string& dir) { protected_dir = dir; }

bool output_check_target(const std::string& name, std::string& target, std::string& error) {
    if (name.empty()) {
        error = "an empty file name";
        return false;
    }
    std::error_code ec;
    fs::path full = fs::absolute(name, ec);
    if (ec) {
        error = name + ": " + ec.message();
        return false;
    }
    // Normalised before the tests: "shots/" keeps its trailing slash and so has no file name,
    // while "a/../b.wav" becomes plain b.wav.
    full = full.lexically_normal();
    if (!full.has_filename()) {
        error = name + ": names a directory, not a file";
        return false;
    }
    struct stat st{};
    if (stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = name + ": is a directory";
        return false;
    }
    // Compares the directories themselves, not their spelling, so a path through a link matches
    // too. Standing apart from the overwrite test, it holds even with --overwrite. A new name in
    // that directory passes.
    if (!protected_dir.empty() && lstat(full.c_str(), &st) == 0 &&
        fs::equivalent(full.parent_path(), protected_dir, ec)) {
        error = name + ": is one of the show's data files; choose another name";
        return false;
    }
    // A recording takes long and a file lost is lost: one that exists stays unless asked.
    if (!g_options.overwrite && lstat(full.c_str(), &st) == 0) {
        error = name + ": the file exists; --overwrite replaces it";
        return false;
    }
    if (!writable_directory(full.parent_path(), error)) return false;
    target = full.string();
    // What a run killed while writing this file left: its temporaries, named after it.
    if (const int stale = output_remove_stale_temps(target))
        std::fprintf(stderr, "quillon: removed %d temporary file%s that an earlier run left next to %s\n", stale,
                     stale == 1 ? "" : "s", target.c_str());
    return true;
}

bool output_check_directory(const std::string& name, std::string& target, std::string& error) {
    if (name.empty()) {
        error = "an empty directory name";
        return false;
    }
    std::error_code ec;
    fs::path full = fs::absolute(name, ec);
    // A directory that already exists is no error here.
    if (!ec) fs::create_directories(full, ec);
    if (ec) {
        error = name + ": " + ec.message();
        return false;
    }
    if (!writable_directory(full, error)) return false;
    // Normalising keeps a final slash, so "/tmp/shots/" is trimmed to "/tmp/shots"; the size test
    // leaves the root "/" whole.
    target = full.lexically_normal().string();
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    return true;
}

namespace {
std::atomic<bool> failure{false};
}

void output_report_failure(const std::string& message) {
    // exchange returns the old value, so when several threads fail only the first one prints.
    if (!failure.exchange(true)) std::fprintf(stderr, "quillon: %s\n", message.c_str());
}

bool output_failed() { return failure.load(); }

void output_stop_if_failed() {
    if (failure.load()) platform_quit(1);
}
