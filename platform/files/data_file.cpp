#include "platform/files/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/data_dir.h"

std::FILE* data_file_open(const char* name, int64_t max_bytes, int64_t* size, std::string& why) {
    // Non-blocking, so that opening a FIFO returns at once; the check below refuses it.
    const int fd = openat(data_dir_fd(), name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        why = std::strerror(e);
        errno = e;   // callers tell a missing file from the others
        return nullptr;
    }
    struct stat st{};
    int e = 0;
    if (fstat(fd, &st) != 0) {
        why = std::strerror(e = errno);
    } else if (S_ISDIR(st.st_mode)) {
        why = "is a directory";
        e = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        why = "is not a regular file";
        e = EINVAL;
    } else if (st.st_size > max_bytes) {
        why = "is larger than " + std::to_string(max_bytes) + " bytes";
        e = EFBIG;
    } else {
        const int flags = fcntl(fd, F_GETFL);
        std::FILE* f = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "rb") : nullptr;
        if (f) {
            if (size) *size = st.st_size;
            return f;
        }
        why = std::strerror(e = errno);
    }
    close(fd);
    errno = e;
    return nullptr;
}

bool data_file_read(const char* name, int64_t max_bytes, std::vector<unsigned char>& bytes, std::string& why) {
    int64_t size = 0;
    std::FILE* f = data_file_open(name, max_bytes, &size, why);
    if (!f) return false;
    bytes.assign(static_cast<std::size_t>(size), 0);
    const std::size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
    const bool error = std::ferror(f) != 0;
    std::fclose(f);
    if (error) {
        why = "cannot be read";
        return false;
    }
    bytes.resize(got);   // a file that shrank while we read it
    return true;
}

void data_file_complain(const char* name, const std::string& why) {
    // Named from where the user stands: the reader names it within the data directory.
    std::fprintf(stderr, "quillon: %s: %s\n", data_dir_path_of(name).c_str(), why.c_str());
}
