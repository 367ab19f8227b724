// One exit path for every way the program ends: a finished show, a fatal error's
// exit(1), or the user closing the window.
#include "platform/shutdown.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::vector<void (*)()>& handlers() {
    static std::vector<void (*)()> list;
    return list;
}

bool hooked = false;

void at_exit() {
    auto& list = handlers();
    while (!list.empty()) {   // newest first, each once
        auto h = list.back();
        list.pop_back();
        h();
    }
    std::fflush(stdout);
}

void hook() {
    if (hooked) return;
    hooked = true;
    std::atexit(at_exit);
}

}  // namespace

void platform_on_quit(void (*handler)()) {
    hook();
    handlers().push_back(handler);
}

void platform_quit(int status) {
    hook();
    std::exit(status);
}
