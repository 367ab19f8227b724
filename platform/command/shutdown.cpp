// One exit path for every way the program ends: a finished show, a fatal error's
// exit(1), or the user closing the window.
#include "platform/command/shutdown.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/command/catch_signals.h"


namespace {

// A plain array: it must outlive the static destructors that run before at_exit.
constexpr int max_handlers = 16;
void (*handlers[max_handlers])();
int handler_count = 0;
bool hooked = false;
bool restarting = false;
const restart_hand_over* hand_over = nullptr;

volatile sig_atomic_t caught_signal = 0;
// Per signal, whether one came from elsewhere and whether one was passed on by the
// waiting original process (platform/program/snapshots.h). A signal sent to the whole
// process group reaches both, so the pair counts once; a second of either kind ends
// the program at once.
volatile sig_atomic_t caught[2][2] = {{0, 0}, {0, 0}};

void on_signal(int sig, siginfo_t* info, void*) {
    const int passed = info && info->si_code == SI_QUEUE && info->si_value.sival_int == platform_passed_signal;
    volatile sig_atomic_t& seen = caught[sig == SIGTERM][passed];
    if (seen) {
        signal(sig, SIG_DFL);
        raise(sig);   // delivered as the handler returns
        return;
    }
    seen = 1;
    caught_signal = sig;
}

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

void platform_set_hand_over(const restart_hand_over* h) { hand_over = h; }

void platform_restart(const std::vector<std::string>& args, bool (*go_back)(std::string& error), uint64_t frame) {
    restarting = true;
    at_exit();
    std::fflush(stderr);
    if (hand_over && frame > 0 && hand_over->take(args, frame)) _exit(0);
    if (hand_over) hand_over->abandon();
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

void platform_catch_signals_with(void (*handler)(int, siginfo_t*, void*)) {
    struct sigaction sa {};
    sa.sa_sigaction = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_SIGINFO;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

void platform_catch_signals() { platform_catch_signals_with(on_signal); }

int platform_caught_signal() { return caught_signal; }

void platform_check_signals() {
    const int sig = caught_signal;
    if (sig) platform_quit(128 + sig);
}
