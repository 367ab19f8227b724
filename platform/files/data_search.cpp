/*
 * Chooses the directory the show's data is read from when the options did not give one. An ordered
 * list of candidates is built, then walked until one holds the module file, and that one goes into
 * g_options.data_dir. The same list feeds the report when none does, so the user reads exactly the
 * places tried, in order.
 */
#include "platform/files/data_search.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/command/options.h"

namespace fs = std::filesystem;

namespace {

// Reads the link to the running binary. An empty result makes data_search_places leave out both
// places derived from it.
std::string executable_dir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

std::string absolute(const std::string& dir) {
    std::error_code ec;
    const fs::path p = fs::absolute(dir, ec);
    return ec ? dir : p.lexically_normal().string();
}

}  // namespace

std::vector<data_search_place> data_search_places(const char* env_value, const std::string& exe_dir,
                                                  const std::string& installed_dir) {
    std::vector<data_search_place> places;
    // An unset and an empty variable both become "", kept in the list so that the report can say
    // "(not set)".
    places.push_back({"$QUILLON_DATA", env_value && *env_value ? env_value : ""});
    places.push_back({"the current directory's data", "data"});
    if (!exe_dir.empty()) places.push_back({"the data next to the program", exe_dir + "/data"});
    // An installed program finds its data whatever prefix it was installed under.
    const std::string beside = exe_dir.empty() ? "" : fs::path(exe_dir + "/../share/quillon").lexically_normal().string();
    if (!beside.empty()) places.push_back({"the installed data", beside});
    // Skipped when both spell the same path: exe_dir /usr/bin gives /usr/share/quillon, which
    // would otherwise be listed twice.
    if (installed_dir != beside) places.push_back({"the installed data", installed_dir});
    return places;
}

// Without the empty test, "" would look for the module in the current directory.
bool data_search_holds_show(const std::string& dir) {
    std::error_code ec;
    return !dir.empty() && fs::is_regular_file(fs::path(dir) / "quillon.xm", ec);
}

bool data_search_resolve() {
    if (g_options.data_given) return true;
    const std::vector<data_search_place> places =
        data_search_places(std::getenv("QUILLON_DATA"), executable_dir(), QUILLON_INSTALLED_DATA_DIR);
    for (const data_search_place& p : places)
        if (data_search_holds_show(p.dir)) {
            g_options.data_dir = absolute(p.dir);
            return true;
        }
    std::fprintf(stderr, "quillon: the show's data (quillon.xm and the pictures and scenes with it) is in none of:\n");
    for (const data_search_place& p : places)
        std::fprintf(stderr, "  %-32s %s\n", p.what.c_str(), p.dir.empty() ? "(not set)" : absolute(p.dir).c_str());
    std::fprintf(stderr,
                 "quillon: build it with './dev play' or 'cmake --build build' (it goes to build/data), install it "
                 "with 'cmake --install build', or name it with --data DIR or QUILLON_DATA=DIR\n");
    return false;
}
