// The data directory as a held descriptor: files are opened against it, and the
// current directory never changes.
#include "platform/files/data_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {
int data_fd = -1;
std::string data_path;   // absolute, links resolved, as it was when taken
}  // namespace

bool data_dir_enter(const std::string& dir, std::string& error) {
    std::string ignored;
    data_dir_leave(ignored);
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot enter the data directory " + dir + ": " + std::strerror(errno);
        return false;
    }
    char real[PATH_MAX];
    data_path = realpath(dir.c_str(), real) ? real : dir;
    data_fd = fd;
    return true;
}

bool data_dir_leave(std::string&) {
    if (data_fd >= 0) close(data_fd);
    data_fd = -1;
    data_path.clear();
    return true;
}

int data_dir_fd() { return data_fd >= 0 ? data_fd : AT_FDCWD; }

std::string data_dir_path_of(const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    if (data_fd >= 0) return data_path + "/" + name;
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + name : name;
}
