// Runs the quillon program as a user would, in a directory of the test's own, with
// standard input from /dev/null (which also answers the 640x480 key wait), and keeps
// what it printed.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

struct program_output {
    int status = -1;   // exit status, -1 when the program did not exit normally
    std::string out, err;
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

// The same for runs that need only the start of the show: the program is stopped as
// soon as the file stop_at exists (status -1 then). Outputs appear under their final
// name only when complete, so the file is whole once it is there.
inline program_output run_program_until(const std::filesystem::path& dir, const std::string& args,
                                        const std::filesystem::path& stop_at, const std::string& env = "") {
    const std::string cmd = program_command(dir, args, env);
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int raw = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(20);
    while (waitpid(pid, &raw, WNOHANG) == 0) {
        if (std::filesystem::exists(stop_at) || std::chrono::steady_clock::now() > give_up) {
            kill(pid, SIGKILL);
            waitpid(pid, &raw, 0);
            break;
        }
        // A poll of the condition, not a guess at how long the program needs: the
        // screenshot appears whole (renamed into place), so seeing it is enough.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return program_result(dir, raw);
}
