// Runs the quillon program as a user would, in a directory of the test's own, with
// standard input from /dev/null (which also answers the 640x480 key wait), and keeps
// what it printed.
#pragma once
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

// args are shell words (quote them with shell_quote where needed); env is a list of
// VAR=value assignments put before the command.
inline program_output run_program(const std::filesystem::path& dir, const std::string& args,
                                  const std::string& env = "") {
    const std::string cmd = "cd " + shell_quote(dir.string()) + " && " + env + " " + shell_quote(QUILLON_BIN) +
                            " " + args + " > out.txt 2> err.txt < /dev/null";
    const int raw = std::system(cmd.c_str());
    program_output r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(dir / "out.txt");
    r.err = slurp(dir / "err.txt");
    return r;
}
