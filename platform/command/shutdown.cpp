// One exit path for every way the program ends: a finished show, a fatal error's
// exit(1), or the user closing the window.
#include "platform/command/shutdown.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>


namespace {

// A plain array: it must outlive the static destructors that run before at_exit.
constexpr int max_handlers = 16;
void (*handlers[max_handlers])();
int handler_count = 0;
bool hooked = false;
bool restarting = false;

volatile sig_atomic_t caught_signal = 0;

void on_signal(int sig) { caught_signal = sig; }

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

void platform_restart(const std::vector<std::string>& args, bool (*go_back)(std::string& error)) {
    restarting = true;
    at_exit();
    std::fflush(stderr);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::string error;
    if (!go_back(error)) {
        std::fprintf(stderr, "quillon: cannot start again: %s\n", error.c_str());
        _exit(1);
    }
    execv("/proc/self/exe", argv.data());
    std::fprintf(stderr, "quillon: cannot start again: %s\n", std::strerror(errno));
    _exit(1);
}

bool platform_restarting() { return restarting; }

void platform_catch_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_RESETHAND;   // a second signal ends the program at once
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

void platform_check_signals() {
    const int sig = caught_signal;
    if (sig) platform_quit(128 + sig);
}
