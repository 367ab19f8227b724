#include "tools/common/whole_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

const mode_t user_umask = [] {   // read once, before any thread could create a file
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}();

bool write_all(int fd, const unsigned char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

bool write_whole_file(const std::string& path, const void* data, std::size_t size, std::string& error) {
    const std::filesystem::path target(path);
    std::string pattern = target.parent_path().empty() ? "." : target.parent_path().string();
    pattern.append("/.").append(target.filename().string()).append(".XXXXXX");
    std::vector<char> tmp(pattern.begin(), pattern.end());
    tmp.push_back('\0');
    const int fd = mkstemp(tmp.data());
    if (fd < 0) {
        error = "cannot create a file beside " + path + ": " + std::strerror(errno);
        return false;
    }
    (void)fchmod(fd, 0666 & ~user_umask);   // the permissions of any new file of the user's
    const bool written = write_all(fd, static_cast<const unsigned char*>(data), size);
    const int write_errno = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        error = "cannot write " + path + ": " + std::strerror(written ? errno : write_errno);
        std::remove(tmp.data());
        return false;
    }
    if (std::rename(tmp.data(), path.c_str()) != 0) {
        error = "cannot rename " + std::string(tmp.data()) + " to " + path + ": " + std::strerror(errno);
        std::remove(tmp.data());
        return false;
    }
    return true;
}
