// SIGINT and SIGTERM to a handler of the caller's, with their siginfo and with calls
// restarted: the program's own (platform_catch_signals) or a waiting process's.
#pragma once
#include <signal.h>

void platform_catch_signals_with(void (*handler)(int, siginfo_t*, void*));
