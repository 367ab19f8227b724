#include "fatal_exit.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" [[noreturn]] void __real_exit(int status);

namespace fuzz {
bool catching = false;

void quiet_scratch_dir() {
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/quillon_fuzz_XXXXXX";
    if (!mkdtemp(tmpl.data()) || chdir(tmpl.c_str()) != 0) std::abort();
    static std::string made;
    made = tmpl;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(made, ec);
    });
}
}  // namespace fuzz

// Outside a harness call (libFuzzer's own exit at the end of a run) exit is exit.
extern "C" [[noreturn]] void __wrap_exit(int status) {
    if (fuzz::catching) throw fuzz::fatal_exit{status};
    __real_exit(status);
}
