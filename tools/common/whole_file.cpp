/*
 * Fills a temporary file completely, closes it, and only then commits it to the target path; a
 * failed write or close removes it instead.
 */
#include "tools/common/whole_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/replace_file.h"

namespace {

bool write_all(int fd, const unsigned char* p, std::size_t n) {
    // write may take only part of the range: 10 bytes accepted as 6, then 4, need two passes.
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
    std::string tmp;
    const int fd = output_create_temp(path, "", tmp, error);
    if (fd < 0) return false;
    const bool written = write_all(fd, static_cast<const unsigned char*>(data), size);
    // Saved here because close may change errno.
    const int write_errno = errno;
    // Runs even after a failed write, to release the descriptor; close can itself report a delayed
    // write error.
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        error = "cannot write " + path + ": " + std::strerror(written ? errno : write_errno);
        std::remove(tmp.c_str());
        return false;
    }
    return output_commit(tmp, path, error);
}
