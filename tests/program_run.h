// Runs the quillon program as a user would, in a directory of the test's own, with
// standard input from /dev/null (which also answers the 640x480 key wait), and keeps
// what it printed.
#pragma once
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

struct program_output {
    int status = -1;   // exit status, -1 when the program did not exit normally
    std::string out, err;
    pid_t pid = -1;   // run_program_until's: the program's, and its process group's with own_group
};

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Single-quoted for the shell, so any path or argument passes as one word.
inline std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string program_command(const std::filesystem::path& dir, const std::string& args, const std::string& env) {
    return "cd " + shell_quote(dir.string()) + " && exec env " + env + " " + shell_quote(QUILLON_BIN) + " " + args +
           " > out.txt 2> err.txt < /dev/null";
}

inline program_output program_result(const std::filesystem::path& dir, int raw) {
    program_output r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(dir / "out.txt");
    r.err = slurp(dir / "err.txt");
    return r;
}

// args are shell words (quote them with shell_quote where needed); env is a list of
// VAR=value assignments put before the command.
inline program_output run_program(const std::filesystem::path& dir, const std::string& args,
                                  const std::string& env = "") {
    return program_result(dir, std::system(program_command(dir, args, env).c_str()));
}

// How run_program_until stops the program: SIGKILL by default, 0 to let it end by
// itself; a signal sent to its whole process group is what a Ctrl+C on its terminal does.
struct program_stop {
    int signal = SIGKILL;
    bool whole_group = false;
    bool own_group = false;   // in a process group of its own (the program's pid), signalled alone
    std::function<void(pid_t)> before = nullptr;   // looks at the running program first
};

// The same for runs that need only the start of the show: the program is stopped as
// soon as the file stop_at exists (status -1 after SIGKILL). Outputs appear under their
// final name only when complete, so the file is whole once it is there.
inline program_output run_program_until(const std::filesystem::path& dir, const std::string& args,
                                        const std::filesystem::path& stop_at, const std::string& env = "",
                                        program_stop stop = {}) {
    const std::string cmd = program_command(dir, args, env);
    // Woken by a name appearing in the stop file's directory (made now if the program
    // would make it) and by the program's end, never by a guess at how long it needs.
    std::filesystem::create_directories(stop_at.parent_path());
    const int appeared = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    inotify_add_watch(appeared, stop_at.parent_path().c_str(), IN_CREATE | IN_MOVED_TO);
    const pid_t pid = fork();
    if (pid == 0) {
        if (stop.whole_group || stop.own_group) setpgid(0, 0);
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (stop.whole_group || stop.own_group) setpgid(pid, pid);   // whichever of the two runs first
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    int raw = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(20);
    while (waitpid(pid, &raw, WNOHANG) == 0) {
        const auto left = give_up - std::chrono::steady_clock::now();
        if (std::filesystem::exists(stop_at) || left <= std::chrono::seconds(0)) {
            const bool late = left <= std::chrono::seconds(0);
            if (stop.before && !late) stop.before(pid);
            kill(stop.whole_group && !late ? -pid : pid, late ? SIGKILL : stop.signal);
            waitpid(pid, &raw, 0);
            break;
        }
        pollfd wake[2] = {{appeared, POLLIN, 0}, {ended, POLLIN, 0}};
        poll(wake, 2, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()));
        char events[4096];
        while (read(appeared, events, sizeof events) > 0) {
        }
    }
    close(appeared);
    if (ended >= 0) close(ended);
    program_output r = program_result(dir, raw);
    r.pid = pid;
    return r;
}
