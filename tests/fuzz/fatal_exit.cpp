/*
 * While catching is set, a call to exit becomes a thrown fatal_exit; otherwise it reaches the real
 * exit. Harnesses also get a scratch directory, removed at process exit. quiet_scratch_dir must
 * run before the first in_scratch, which uses the path and descriptor it stores.
 */
#include "fatal_exit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" [[noreturn]] void __real_exit(int status);

namespace fuzz {
bool catching = false;

namespace {
std::string scratch;
int start_dir = -1;
}  // namespace

void quiet_scratch_dir() {
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/quillon_fuzz_XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    scratch = tmpl;
    // A descriptor, unlike the name ".", still leads back here after a chdir.
    start_dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (start_dir < 0) std::abort();
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    });
}

in_scratch::in_scratch() {
    if (chdir(scratch.c_str()) != 0) std::abort();
}

in_scratch::~in_scratch() {
    if (fchdir(start_dir) != 0) std::abort();
}

}  // namespace fuzz

// Outside a harness call (libFuzzer's own exit at the end of a run) exit is exit.
extern "C" [[noreturn]] void __wrap_exit(int status) {
    if (fuzz::catching) throw fuzz::fatal_exit{status};
    __real_exit(status);
}
