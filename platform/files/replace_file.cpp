#include "platform/files/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The user's umask, read once before main while the program has a single thread:
// reading it means setting it for a moment, which would race with another thread
// creating a file.
const mode_t user_umask = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}();

}  // namespace

int output_create_temp(const std::string& target, const std::string& suffix, std::string& tmp, std::string& error) {
    const fs::path t(target);
    std::string pattern = t.parent_path().empty() ? "." : t.parent_path().string();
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

bool output_commit(const std::string& tmp, const std::string& target, std::string& error) {
    if (std::rename(tmp.c_str(), target.c_str()) == 0) return true;
    error = "cannot rename " + tmp + " to " + target + ": " + std::strerror(errno);
    std::remove(tmp.c_str());
    return false;
}
