// The show in a window playing through a real sound server: a PulseAudio daemon of the
// test's own (a null sink, no sound card, its own runtime directory), started here and
// stopped after. Whatever the server's start-up time and latency, every cue comes after
// the frame it comes after headless, within one frame: from the show's start and from a
// part's. The frame rate is low enough for any machine to keep up with the music (a
// machine that cannot drops frames to stay with it, which moves the cues by as many).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <regex>
#include <string>
#include <vector>

#include "program_run.h"
#include "temp_dir.h"

namespace {

constexpr int fps = 20;

std::vector<long> cue_frames(const std::string& stats) {
    std::vector<long> cues;
    const std::regex line(R"(  cue +\d+ after frame +(\d+) )");
    for (auto m = std::sregex_iterator(stats.begin(), stats.end(), line); m != std::sregex_iterator(); ++m)
        cues.push_back(std::stol((*m)[1].str()));
    return cues;
}

// A PulseAudio daemon with one null sink, reachable at server() until destroyed.
class sound_server {
public:
    explicit sound_server(const temp_dir& dir) : dir_(dir.path / "pulse") {
        std::filesystem::create_directories(dir_);
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
        socket_ = (dir_ / "native").string();
        const pid_t test = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // A test that is killed takes its daemon with it (it would play on for ever).
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != test) _exit(127);
            setenv("HOME", dir_.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
            const std::string sink = "module-null-sink sink_name=quillon_test";
            const std::string native = "module-native-protocol-unix auth-anonymous=1 socket=" + socket_;
            const std::string log = (dir_ / "log.txt").string();
            if (!freopen(log.c_str(), "w", stderr)) _exit(127);
            execlp("pulseaudio", "pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--use-pid-file=no",
                   "--disallow-module-loading", "--log-target=stderr", "-L", sink.c_str(), "-L", native.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~sound_server() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    sound_server(const sound_server&) = delete;
    sound_server& operator=(const sound_server&) = delete;

    std::string server() const { return "unix:" + socket_; }

    // Waits until the server answers; false when the daemon ended instead (or never
    // answered in a minute: it hangs). Between two probes it waits for the daemon to
    // do something in its directory (its socket made, its log written), not for time.
    bool ready() const {
        const int watch = inotify_init1(IN_CLOEXEC);
        if (watch < 0) return false;
        inotify_add_watch(watch, dir_.c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE);
        bool answered = false;
        for (int quiet = 0, probes = 0; quiet < 60 && probes < 600 && !answered; ++probes) {
            int status = 0;
            if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) != 0) break;
            const std::string ask = "pactl -s " + shell_quote(server()) + " info >/dev/null 2>&1";
            answered = std::system(ask.c_str()) == 0;
            pollfd p{watch, POLLIN, 0};
            if (!answered && poll(&p, 1, 1000) > 0) {
                char events[4096];
                if (read(watch, events, sizeof events) <= 0) break;
            } else {
                ++quiet;   // a second without a sign of the daemon
            }
        }
        close(watch);
        return answered;
    }
    std::string log() const { return slurp(dir_ / "log.txt"); }

private:
    std::filesystem::path dir_;
    std::string socket_;
    pid_t pid_ = -1;
};

struct run_case {
    const char* name;
    std::string args;
    int cues;   // the first cues of the run, the window ends a second after them
};

TEST(SoundServer, CuesInAWindowComeAfterTheFramesOfAHeadlessRun) {
    if (!std::filesystem::exists(std::filesystem::path(QUILLON_DATA_DIR) / "quillon.xm"))
        GTEST_SKIP() << "the data files are not generated yet";
    if (std::system("command -v pulseaudio >/dev/null && command -v pactl >/dev/null") != 0)
        GTEST_SKIP() << "PulseAudio is not installed";
    const temp_dir dir("quillon-sound-server");
    const sound_server pulse(dir);
    ASSERT_TRUE(pulse.ready()) << pulse.log();

    const std::string data = "--data " + shell_quote(QUILLON_DATA_DIR);
    const std::string common = data + " --stats --fps " + std::to_string(fps);
    const run_case cases[] = {
        {"start", "", 1},             // the first cue: the show's start waits for the music
        {"part", "--part logo", 2},   // both cues of a part started at its cue
    };
    std::vector<std::future<std::pair<program_output, std::vector<long>>>> windows;
    std::vector<std::vector<long>> planned;
    for (const run_case& c : cases) {
        const std::filesystem::path headless_dir = dir.path / (std::string(c.name) + "-headless");
        std::filesystem::create_directories(headless_dir);
        const program_output plan = run_program(headless_dir, common + " --headless " + c.args);
        ASSERT_EQ(plan.status, 0) << plan.err;
        std::vector<long> cues = cue_frames(plan.err);
        ASSERT_GE(static_cast<int>(cues.size()), c.cues) << plan.err;
        cues.resize(static_cast<std::size_t>(c.cues));
        planned.push_back(cues);
        const std::string keys = " --keys " + std::to_string(cues.back() + fps) + ":Escape";
        const std::filesystem::path window_dir = dir.path / (std::string(c.name) + "-window");
        std::filesystem::create_directories(window_dir);
        const std::string env = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=pulseaudio PULSE_SERVER=" +
                                shell_quote(pulse.server()) + " HOME=" + shell_quote(window_dir.string());
        const std::string args = common + " " + c.args + keys;
        windows.push_back(std::async(std::launch::async, [window_dir, args, env] {
            const program_output r = run_program(window_dir, args, env);
            return std::make_pair(r, cue_frames(r.err));
        }));
    }
    for (std::size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto [run, cues] = windows[i].get();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("sound output failed"), std::string::npos) << run.err << pulse.log();
        EXPECT_NE(run.err.find("wall clock"), std::string::npos) << run.err;
        ASSERT_GE(cues.size(), planned[i].size()) << run.err;
        for (std::size_t k = 0; k < planned[i].size(); ++k)
            EXPECT_LE(std::labs(cues[k] - planned[i][k]), 1) << "cue " << k + 1 << ": " << run.err;
    }
}

}  // namespace
