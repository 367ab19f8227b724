/*
 * Takes an output file from a name to a finished file, and keeps a flag for output that fails on
 * the way. A name is first made absolute and checked, so a bad one is refused before anything is
 * written. The data then goes to a hidden temporary file beside the target, and a rename puts it
 * in place, so the target's name never shows a half-written file. Separately, the first failure
 * reported is printed and remembered, and the program ends when output_stop_if_failed is next
 * called.
 */
#include "platform/output_file.h"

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

#include "platform/shutdown.h"

namespace fs = std::filesystem;

namespace {

// Making or renaming an entry needs both write and search permission on the directory, hence W_OK
// | X_OK.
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
    return true;
}

std::string protected_dir;

// The user's umask, read once before main while the program has a single thread:
// reading it means setting it for a moment, which would race with another thread
// creating a file.
const mode_t user_umask = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}();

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
    // Works on the text alone, so links are not followed: "a/../b.wav" becomes "b.wav" under the
    // current directory, while "shots/" keeps an empty last part and is refused below.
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
    // lstat counts a dangling link as an existing entry too. A new name in the protected directory
    // passes; equivalent compares the directories themselves, so another spelling of the path
    // still matches.
    if (!protected_dir.empty() && lstat(full.c_str(), &st) == 0 &&
        fs::equivalent(full.parent_path(), protected_dir, ec)) {
        error = name + ": is one of the show's data files; choose another name";
        return false;
    }
    if (!writable_directory(full.parent_path(), error)) return false;
    target = full.string();
    return true;
}

bool output_check_directory(const std::string& name, std::string& target, std::string& error) {
    if (name.empty()) {
        error = "an empty directory name";
        return false;
    }
    std::error_code ec;
    fs::path full = fs::absolute(name, ec);
    if (!ec) fs::create_directories(full, ec);
    if (ec) {
        error = name + ": " + ec.message();
        return false;
    }
    if (!writable_directory(full, error)) return false;
    // Normalising keeps a trailing slash, so "/tmp/shots/" loses it below; the size test leaves
    // "/" whole.
    target = full.lexically_normal().string();
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    return true;
}

// For /a/b.wav and suffix ".wav" the pattern is /a/.b.wav.XXXXXX.wav. The caller must close the
// returned descriptor.
int output_create_temp(const std::string& target, const std::string& suffix, std::string& tmp, std::string& error) {
    const fs::path t(target);
    std::string pattern = t.parent_path().string();
    pattern.append("/.").append(t.filename().string()).append(".XXXXXX").append(suffix);
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // mkostemps opens with O_CREAT | O_EXCL under a random name: never an existing file or link.
    const int fd = mkostemps(buf.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot create a temporary file next to " + target + ": " + std::strerror(errno);
        return -1;
    }
    // The finished file gets the permissions any new file of the user's would.
    (void)fchmod(fd, 0666 & ~user_umask);
    tmp = buf.data();
    return fd;
}

// The error text is built before the remove, which could change errno.
bool output_commit(const std::string& tmp, const std::string& target, std::string& error) {
    if (std::rename(tmp.c_str(), target.c_str()) == 0) return true;
    error = "cannot rename " + tmp + " to " + target + ": " + std::strerror(errno);
    std::remove(tmp.c_str());
    return false;
}

namespace {
std::atomic<bool> failure{false};
}

void output_report_failure(const std::string& message) {
    // exchange returns the old value, so of several threads failing together just one prints.
    if (!failure.exchange(true)) std::fprintf(stderr, "quillon: %s\n", message.c_str());
}

bool output_failed() { return failure.load(); }

void output_stop_if_failed() {
    if (failure.load()) platform_quit(1);
}
