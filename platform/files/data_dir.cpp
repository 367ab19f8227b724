// Entering and leaving the data directory with chdir, the start directory kept as an
// open descriptor rather than a name that could change meanwhile.
#include "platform/files/data_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
int start_dir = -1;   // open while a data directory is entered
}

bool data_dir_enter(const std::string& dir, std::string& error) {
    if (start_dir < 0) {
        start_dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (start_dir < 0) {
            error = std::string("cannot hold the start directory: ") + std::strerror(errno);
            return false;
        }
    } else if (fchdir(start_dir) != 0) {
        error = std::string("cannot return to the start directory: ") + std::strerror(errno);
        return false;
    }
    if (chdir(dir.c_str()) == 0) return true;
    error = "cannot enter the data directory " + dir + ": " + std::strerror(errno);
    return false;
}

bool data_dir_leave(std::string& error) {
    if (start_dir < 0) return true;
    const bool back = fchdir(start_dir) == 0;
    if (!back) error = std::string("cannot return to the start directory: ") + std::strerror(errno);
    close(start_dir);
    start_dir = -1;
    return back;
}
