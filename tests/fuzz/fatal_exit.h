// Fuzz harnesses link with --wrap=exit: a fatal exit inside a reader (the program's
// answer to bad data, its error block already printed) comes back to the harness as
// an exception instead of ending the run, so the reader's buffers are released on the
// way. A rejected input is not a finding; a sanitizer report is.
#pragma once

namespace fuzz {

struct fatal_exit {
    int status;
};

extern bool catching;

// Runs f; false when it ended in a fatal exit.
template <typename F>
bool survives(F&& f) {
    catching = true;
    try {
        f();
    } catch (const fatal_exit&) {
        catching = false;
        return false;
    }
    catching = false;
    return true;
}

// Sends the fatal blocks to /dev/null and makes a scratch directory of our own.
void quiet_scratch_dir();

// While it lives, the current directory is the scratch directory: the harness writes
// its files there and the readers open them by bare name, as the show does in "data".
// libFuzzer works in the directory it was started in.
struct in_scratch {
    in_scratch();
    ~in_scratch();
    in_scratch(const in_scratch&) = delete;
    in_scratch& operator=(const in_scratch&) = delete;
};

}  // namespace fuzz
