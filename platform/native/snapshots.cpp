// The snapshots of platform/program/snapshots.h as processes. The original is the
// subreaper of everything it forks: a player is forked through a short-lived middle
// process, so that it becomes the original's child, which waits for it and learns its
// status. Keeper and snapshots die with the original (a parent-death signal); a player
// takes the same signal once it is the original's child. A seek is one request at a
// time in a shared page: the requester fills it in and wakes the keeper, the source
// forks the player, and the player claims the request (unless the requester gave up on
// it), says so to the original and to the requester, and plays.
//
// What the keeper prints goes into memory files; a player writes what was printed up to
// its snapshot to the real standard output and error first, as a run started again
// prints it, then plays on with them.
#include "platform/program/snapshots.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "platform/command/catch_signals.h"
#include "platform/command/options.h"
#include "platform/command/shutdown.h"
#include "platform/display/frame_clock.h"
#include "platform/display/frame_pacing.h"
#include "platform/display/video_access.h"
#include "platform/program/platform.h"

extern char** environ;

namespace {

enum class role { none, original, keeper, snapshot, player };
role me = role::none;

constexpr int snapshot_every_s = 10;
// A requester that hears nothing for this long starts the program again instead (a
// keeper stopped or starved): the request is withdrawn first, so no player comes late.
constexpr int answer_wait_ms = 20000;

// The request, in memory shared by the whole group. word is serial << 8 | state.
// A player claims a request, names itself to the original, then says it is noted.
enum : uint64_t { idle = 0, pending = 1, claimed = 2, cancelled = 3, failed = 4, noted = 5 };
struct shared_request {
    std::atomic<uint64_t> word;
    uint64_t frame;
    uint32_t argc, envc;   // the strings in the text that follows
};
constexpr size_t shared_size = size_t{1} << 20;
shared_request* shared = nullptr;
char* shared_text() { return reinterpret_cast<char*>(shared) + sizeof(shared_request); }
constexpr size_t text_room = shared_size - sizeof(shared_request);
uint32_t next_serial = 0;

pid_t original_pid = 0, keeper_pid = 0;
int request_r = -1, request_w = -1;   // requesters to the keeper: a serial
int answer_r = -1, answer_w = -1;     // a new player to its requester: the serial
int note_r = -1, note_w = -1;         // a new player to the original: its pid
int real_in = -1, real_out = -1, real_err = -1;
int kept_out = -1, kept_err = -1;     // what the keeper printed
off_t kept_out_len = 0, kept_err_len = 0;   // of it, up to this process's frame
struct sigaction pipe_action;         // SIGPIPE as the original had it

struct snapshot {
    uint64_t frame;
    int wake;   // write a serial to make it fork a player
};
std::vector<snapshot> snapshots;   // the keeper's

bool write_all(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool read_all(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

bool pipe_of(int& r, int& w) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return false;
    r = p[0];
    w = p[1];
    return true;
}

void die_with_parent(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(0);   // it died before the signal was asked for
}

bool script_seeks_back() {
    for (const scripted_key& k : g_options.keys)
        if (k.key == player_key::down || k.key == player_key::comma) return true;
    return false;
}

bool wanted() {
    const char* env = std::getenv("QUILLON_SNAPSHOTS");
    if (env && std::strcmp(env, "0") == 0) return false;
    // A recording never seeks; a loop, a part run or a jump start again by design; the
    // sound set-up is a dialogue on the terminal.
    if (!g_options.video.empty() || !g_options.wav.empty() || g_options.loop || !g_options.part.empty() ||
        g_options.jump >= 0 || g_options.setup)
        return false;
    // Headless, only the script can seek.
    return !g_options.headless || script_seeks_back();
}

// ---- the group's end ----------------------------------------------------------------

// The keeper's death takes its snapshots (their parent) with it; they come to the
// original, as their subreaper, to be reaped. Only the process group's: a daemon that a
// library started (a sound server) comes to the subreaper too, in a session of its own.
void end_group() {
    if (keeper_pid > 0) kill(keeper_pid, SIGKILL);
    keeper_pid = 0;
    for (;;) {
        const pid_t r = waitpid(-getpgrp(), nullptr, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) break;
    }
}

void on_quit() {
    if (me == role::original && !platform_restarting()) end_group();
}

void abandon() {
    if (me == role::original) end_group();
    me = role::none;
}

// ---- the original, once a player has taken over --------------------------------------

volatile sig_atomic_t current_player = 0;

void pass_on(int sig, siginfo_t* info, void*) {
    // A terminal's Ctrl+C reaches the player itself (the same process group).
    if (info && info->si_code == SI_KERNEL) return;
    sigval value{};
    value.sival_int = platform_passed_signal;
    sigqueue(static_cast<pid_t>(current_player), sig, value);
}

pid_t last_note() {
    pid_t last = 0, n = 0;
    pollfd p{note_r, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN) && read_all(note_r, &n, sizeof n)) last = n;
    return last;
}

[[noreturn]] void wait_for_players(pid_t player) {
    current_player = player;
    platform_catch_signals_with(pass_on);
    if (const int sig = platform_caught_signal()) {   // caught while handing over
        sigval value{};
        value.sival_int = platform_passed_signal;
        sigqueue(player, sig, value);
    }
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(static_cast<pid_t>(current_player), &status, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) status = 1 << 8;   // not ours after all: a failure
        // A player that sought back has named the one that took over before it ended.
        const pid_t next = last_note();
        if (r > 0 && next > 0 && next != current_player) {
            current_player = next;
            continue;
        }
        break;
    }
    end_group();
    std::fflush(nullptr);
    if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
    const int sig = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);   // ends as the player ended
    _exit(128 + sig);
}

// ---- a seek: the requester's side ----------------------------------------------------

// Whether request serial was taken over by a player that has named itself to the
// original. Only that player can make the next request, so a word that has moved on to
// another serial says so too; the answers in the pipe only wake the requester (the
// requester before may still be reading them).
bool finish_request(uint64_t serial) {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        const uint64_t word = shared->word.load(), state = word & 0xff;
        if ((word >> 8) != serial || state == noted) return true;
        if (state == failed || state == cancelled) return false;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const int64_t spent = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        uint64_t expect = word;
        if (state == claimed && spent >= 2 * answer_wait_ms) return false;   // its player died claiming it
        if (state == pending && spent >= answer_wait_ms) {
            if (shared->word.compare_exchange_strong(expect, serial << 8 | cancelled)) return false;
            continue;
        }
        pollfd p{answer_r, POLLIN, 0};
        uint32_t heard = 0;
        if (poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) read_all(answer_r, &heard, sizeof heard);
    }
}

bool take_over(const std::vector<std::string>& args, uint64_t frame) {
    if ((me != role::original && me != role::player) || !shared) return false;
    // The command line and the environment the program would start again with.
    std::string text;
    for (const std::string& a : args) text += a + '\0';
    uint32_t envc = 0;
    for (char** e = environ; *e; ++e, ++envc) text += std::string(*e) + '\0';
    if (text.size() > text_room) return false;
    {   // answers to requests given up on
        pollfd p{answer_r, POLLIN, 0};
        uint32_t stale = 0;
        while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN) && read_all(answer_r, &stale, sizeof stale)) {
        }
    }
    const uint64_t serial = ++next_serial + (static_cast<uint64_t>(getpid()) << 20);
    shared->frame = frame;
    shared->argc = static_cast<uint32_t>(args.size());
    shared->envc = envc;
    std::memcpy(shared_text(), text.data(), text.size());
    shared->word.store(serial << 8 | pending);
    // A keeper gone: the write fails (no reader) rather than raising SIGPIPE.
    struct sigaction ignore {}, was {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &was);
    const uint32_t word = static_cast<uint32_t>(serial);
    bool ok = write_all(request_w, &word, sizeof word);
    if (!ok) shared->word.store(serial << 8 | cancelled);
    ok = ok && finish_request(serial);
    sigaction(SIGPIPE, &was, nullptr);
    if (!ok) return false;
    if (me == role::original) {
        // Its player names itself right after claiming; players after it, later.
        pid_t first = 0;
        pollfd p{note_r, POLLIN, 0};
        if (poll(&p, 1, answer_wait_ms) <= 0 || !read_all(note_r, &first, sizeof first) || first <= 0) {
            end_group();
            std::fflush(nullptr);
            _exit(1);
        }
        const pid_t later = last_note();
        wait_for_players(later > 0 ? later : first);
    }
    std::fflush(nullptr);
    _exit(0);   // the original takes the new player's word and waits for it
}

const restart_hand_over hand_over{take_over, abandon};

// ---- a seek: the source's side -------------------------------------------------------

void answer_failed(uint64_t serial) {
    uint64_t expect = serial << 8 | pending;
    if (!shared->word.compare_exchange_strong(expect, serial << 8 | failed)) return;
    const uint32_t word = static_cast<uint32_t>(serial);
    write_all(answer_w, &word, sizeof word);
}

// The new player, the original's child now: claims the request and becomes the run
// the request's command line starts, at this frame.
void become_player(uint64_t serial, pid_t middle) {
    while (getppid() == middle) {   // until the middle process has gone
        timespec pause{0, 100000};
        nanosleep(&pause, nullptr);
    }
    if (getppid() != original_pid) _exit(0);
    die_with_parent(original_pid);
    uint64_t expect = serial << 8 | pending;
    if (!shared->word.compare_exchange_strong(expect, serial << 8 | claimed)) _exit(0);
    const char* p = shared_text();
    std::vector<std::string> args, env;
    for (uint32_t i = 0; i < shared->argc + shared->envc; ++i) {
        const std::string s(p);
        p += s.size() + 1;
        (i < shared->argc ? args : env).push_back(s);
    }
    const pid_t self = getpid();
    me = role::player;
    // The original first: the requester ends as soon as it hears, and the original
    // must know whom to wait for then.
    write_all(note_w, &self, sizeof self);
    shared->word.store(serial << 8 | noted);
    const uint32_t word = static_cast<uint32_t>(serial);
    write_all(answer_w, &word, sizeof word);
    for (snapshot& s : snapshots) close_fd(s.wake);
    snapshots.clear();
    close_fd(request_r);

    // What a run started again would have printed up to here, then the real outputs.
    std::fflush(stdout);
    std::fflush(stderr);
    const auto replay = [](int from, off_t length, int to) {
        std::vector<char> buffer(65536);
        for (off_t at = 0; at < length;) {
            const ssize_t n = pread(from, buffer.data(), static_cast<size_t>(std::min<off_t>(length - at, 65536)), at);
            if (n <= 0 || !write_all(to, buffer.data(), static_cast<size_t>(n))) break;
            at += n;
        }
    };
    replay(kept_out, kept_out_len, real_out);
    replay(kept_err, kept_err_len, real_err);
    dup2(real_in, 0);
    dup2(real_out, 1);
    dup2(real_err, 2);
    close_fd(kept_out);
    close_fd(kept_err);

    clearenv();
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    sched_param normal{};
    sched_setscheduler(0, SCHED_OTHER, &normal);
    sigaction(SIGPIPE, &pipe_action, nullptr);
    struct sigaction dflt {};
    dflt.sa_handler = SIG_DFL;
    sigaction(SIGINT, &dflt, nullptr);
    sigaction(SIGTERM, &dflt, nullptr);
    platform_become_player(args);
}

// Forks the player for request serial from this process's frame; true in the player.
bool fork_player(uint64_t serial) {
    const pid_t middle = fork();
    if (middle < 0) {
        answer_failed(serial);
        return false;
    }
    if (middle == 0) {
        const pid_t self = getpid();
        const pid_t player = fork();
        if (player == 0) {
            become_player(serial, self);
            return true;
        }
        _exit(player < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) answer_failed(serial);
    return false;
}

// A frozen copy: blocked until a request names it; true in a player it forked.
bool freeze(int wake) {
    for (;;) {
        uint32_t word = 0;
        if (!read_all(wake, &word, sizeof word)) _exit(0);   // the keeper is gone
        const uint64_t now = shared->word.load();
        if ((now & 0xff) != pending || static_cast<uint32_t>(now >> 8) != word) continue;
        if (fork_player(now >> 8)) return true;
    }
}

// What the keeper has printed so far, for a copy made now.
void measure_kept() {
    std::fflush(stdout);
    std::fflush(stderr);
    struct stat st {};
    kept_out_len = fstat(kept_out, &st) == 0 ? st.st_size : 0;
    kept_err_len = fstat(kept_err, &st) == 0 ? st.st_size : 0;
}

void take_snapshot(uint64_t frame) {
    measure_kept();
    int wake_r = -1, wake_w = -1;
    if (!pipe_of(wake_r, wake_w)) return;
    const pid_t keeper = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close_fd(wake_r);
        close_fd(wake_w);
        return;
    }
    if (pid == 0) {
        me = role::snapshot;
        die_with_parent(keeper);
        close_fd(wake_w);
        close_fd(request_r);
        for (snapshot& s : snapshots) close_fd(s.wake);
        snapshots.clear();
        if (freeze(wake_r)) return;   // a player, from this frame on
    }
    close_fd(wake_r);
    snapshots.push_back({frame, wake_w});
}

// Requests waiting for the keeper, which is after frame (0: the show is over, only the
// snapshots can serve). True in a player forked from the keeper itself.
bool serve(uint64_t frame, bool wait) {
    for (;;) {
        pollfd p{request_r, POLLIN, 0};
        const int r = poll(&p, 1, wait ? -1 : 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        uint32_t word = 0;
        if (!read_all(request_r, &word, sizeof word)) _exit(0);
        const uint64_t now = shared->word.load();
        if ((now & 0xff) != pending || static_cast<uint32_t>(now >> 8) != word) continue;
        const uint64_t serial = now >> 8, target = shared->frame;
        // The latest state that still has a frame to compute before the target's: the
        // lead-in of a run started there ends on the frame before it.
        if (frame > 0 && frame + 2 <= target) {
            measure_kept();
            if (fork_player(serial)) return true;
            continue;
        }
        bool asked = false;
        while (!asked && !snapshots.empty()) {
            size_t best = snapshots.size();
            for (size_t i = 0; i < snapshots.size(); ++i)
                if (snapshots[i].frame + 2 <= target && (best == snapshots.size() || snapshots[i].frame > snapshots[best].frame))
                    best = i;
            if (best == snapshots.size()) break;
            asked = write_all(snapshots[best].wake, &word, sizeof word);
            if (!asked) {   // a snapshot gone: the next best
                close_fd(snapshots[best].wake);
                snapshots.erase(snapshots.begin() + static_cast<std::ptrdiff_t>(best));
            }
        }
        if (!asked) answer_failed(serial);
    }
}

void become_keeper() {
    me = role::keeper;
    die_with_parent(original_pid);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (int sig : {SIGINT, SIGTERM, SIGPIPE}) sigaction(sig, &ignore, nullptr);
    sched_param batch{};
    sched_setscheduler(0, SCHED_BATCH, &batch);   // a hint: never ahead of the show itself
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, 0);   // the 640x480 notice's key wait goes on at once
        close(null);
    }
    dup2(kept_out, 1);
    dup2(kept_err, 2);
    // Buffered as the real output is: a player goes on with this stream.
    std::setvbuf(stdout, nullptr, isatty(real_out) ? _IOLBF : _IOFBF, BUFSIZ);
    close_fd(note_r);
    // The clock of the run it copies: it paces only frames that are shown, and the
    // statistics a player prints from here on read it.
    frame_clock_choose();
    // A headless run that never shows a frame: every frame is computed as on the way to
    // a start further in, and nothing is pressed, saved or recorded.
    g_options.headless = true;
    g_options.start_frame = UINT64_MAX / 2;
    g_options.keys.clear();
    g_options.shots.clear();
    g_options.length_frames = 0;
    video_access_after_lead_in(snapshots_after_lead_in);
}

}  // namespace

void snapshots_start() {
    if (me != role::none || !wanted()) return;
    bool ok = true;
    void* mem = mmap(nullptr, shared_size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ok = mem != MAP_FAILED;
    if (ok) {
        shared = new (mem) shared_request{};
        shared->word.store(idle);
    }
    ok = ok && pipe_of(request_r, request_w) && pipe_of(answer_r, answer_w) && pipe_of(note_r, note_w);
    real_in = fcntl(0, F_DUPFD_CLOEXEC, 3);
    real_out = fcntl(1, F_DUPFD_CLOEXEC, 3);
    real_err = fcntl(2, F_DUPFD_CLOEXEC, 3);
    kept_out = memfd_create("quillon-stdout", MFD_CLOEXEC);
    kept_err = memfd_create("quillon-stderr", MFD_CLOEXEC);
    ok = ok && real_in >= 0 && real_out >= 0 && real_err >= 0 && kept_out >= 0 && kept_err >= 0 &&
         prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    sigaction(SIGPIPE, nullptr, &pipe_action);
    std::fflush(nullptr);
    original_pid = getpid();
    platform_set_hand_over(&hand_over);   // for every player too
    const pid_t pid = ok ? fork() : -1;
    if (pid == 0) {
        become_keeper();
        return;
    }
    for (int* fd : {&request_r, &kept_out, &kept_err, &real_in, &real_out, &real_err}) close_fd(*fd);
    if (pid < 0) {   // no snapshots: every seek back starts again
        platform_set_hand_over(nullptr);
        for (int* fd : {&request_w, &answer_r, &answer_w, &note_r, &note_w}) close_fd(*fd);
        if (mem != MAP_FAILED) munmap(mem, shared_size);
        shared = nullptr;
        return;
    }
    me = role::original;
    keeper_pid = pid;
    close_fd(answer_w);
    close_fd(note_w);
    platform_on_quit(on_quit);
}

void snapshots_after_lead_in(uint64_t frame) {
    if (me != role::keeper) return;
    const uint64_t every = static_cast<uint64_t>(snapshot_every_s) * static_cast<uint64_t>(frame_clock_rate());
    if (frame == 1 || frame % every == 0) {
        take_snapshot(frame);
        if (me != role::keeper) return;   // a player forked from the snapshot
    }
    serve(frame, false);
}

void snapshots_show_over() {
    if (me != role::keeper) return;
    serve(0, true);
    _exit(0);
}
