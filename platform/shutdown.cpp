// One exit path for every way the program ends: a finished show, a fatal error's
// exit(1), or the user closing the window.
#include "platform/shutdown.h"

#include <cstdio>
#include <cstdlib>

namespace {

// A plain array: it must outlive the static destructors that run before at_exit.
constexpr int max_handlers = 16;
void (*handlers[max_handlers])();
int handler_count = 0;
bool hooked = false;

void at_exit() {
    while (handler_count > 0) handlers[--handler_count]();   // newest first, each once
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
    if (handler_count == max_handlers) {
        std::fprintf(stderr, "quillon: too many quit handlers\n");
        std::abort();
    }
    handlers[handler_count++] = handler;
}

void platform_quit(int status) {
    hook();
    std::exit(status);
}
