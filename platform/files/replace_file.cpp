#include "platform/files/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
// creating a file. Emscripten has no user to ask and answers 0777, which would leave
// every output unreadable (mode 0000 on the disk under node): there the ordinary 022.
const mode_t user_umask = [] {
#ifdef __EMSCRIPTEN__
    return mode_t{022};
#else
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
#endif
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
    // Held until the descriptor closes, also when the program is killed.
    (void)flock(fd, LOCK_EX | LOCK_NB);
    tmp = buf.data();
    return fd;
}

namespace {

bool alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// .NAME.XXXXXX, then nothing or a dot and up to eight letters or digits.
bool is_temp_name(const std::string& entry, const std::string& name) {
    const std::string head = "." + name + ".";
    if (entry.size() < head.size() + 6 || entry.compare(0, head.size(), head) != 0) return false;
    size_t i = head.size();
    for (const size_t end = i + 6; i < end; ++i)
        if (!alnum(entry[i])) return false;
    if (i == entry.size()) return true;
    if (entry[i] != '.' || entry.size() - i - 1 < 1 || entry.size() - i - 1 > 8) return false;
    for (++i; i < entry.size(); ++i)
        if (!alnum(entry[i])) return false;
    return true;
}

}  // namespace

int output_remove_stale_temps(const std::string& target) {
    const fs::path t(target);
    const std::string name = t.filename().string();
    const std::string dir = t.parent_path().empty() ? "." : t.parent_path().string();
    DIR* d = opendir(dir.c_str());
    if (!d) return 0;
    int removed = 0;
    while (const dirent* e = readdir(d)) {
        const std::string entry = e->d_name;
        if (!is_temp_name(entry, name)) continue;
        const std::string path = dir + "/" + entry;
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) continue;
        struct stat held{}, named{};
        // The lock is free only when no process has the file open under it; the name must
        // still be the file locked (not replaced meanwhile) and a plain file of ours.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            held.st_uid == geteuid() && lstat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
            named.st_dev == held.st_dev && unlink(path.c_str()) == 0)
            ++removed;
        close(fd);
    }
    closedir(d);
    return removed;
}

bool output_commit(const std::string& tmp, const std::string& target, std::string& error) {
    if (std::rename(tmp.c_str(), target.c_str()) == 0) return true;
    error = "cannot rename " + tmp + " to " + target + ": " + std::strerror(errno);
    std::remove(tmp.c_str());
    return false;
}
