/*
 * Records the shown frames and the music into one video file by running ffmpeg twice. Preparing
 * only stores the target and hooks the listeners; the first frame in a graphics mode starts the
 * take at that mode's size. Raw RGB then goes down a pipe to a child that encodes a temporary
 * video, while samples collect in a raw file beside it. Finishing closes both, waits for the child
 * and has a second ffmpeg join them into the target.
 */
#include "platform/video_recorder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/audio_tap.h"
#include "platform/frame_clock.h"
#include "platform/screenshot.h"
#include "platform/shutdown.h"
#include "platform/vbe_bios.h"

extern char** environ;

namespace {

// One take. active is set only once the child, the pipe and the audio file all exist, so testing
// it is enough before using them. failed latches a short write: further input is dropped, and
// finishing reports it.
struct recorder {
    bool active = false;
    std::string path, video_tmp, audio_tmp, ffmpeg;
    int width = 0, height = 0, fps = 0;
    pid_t pid = -1;
    FILE* video_pipe = nullptr;
    FILE* audio_file = nullptr;
    int audio_rate = 0, audio_channels = 0;
    uint64_t frames = 0;
    bool failed = false;
} rec;

// What --video asked for; the recorder itself starts at the first frame.
struct request {
    std::string path;
    bool armed = false;
    bool start_failed = false;
    std::vector<unsigned char> rgb;
} req;

// ffmpeg reads its output name as a URL unless told it is a file; user-supplied names
// therefore always go through the file: protocol.
std::string as_file_url(const std::string& p) { return "file:" + p; }

// Returns the child's pid, or -1. args[0] must be a path, as posix_spawn does not search PATH. The
// copy dup2 makes as descriptor 0 is not close-on-exec, so it survives into the child.
pid_t spawn(const std::vector<std::string>& args, int stdin_fd) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (stdin_fd >= 0) {
        posix_spawn_file_actions_adddup2(&fa, stdin_fd, 0);
        posix_spawn_file_actions_addclose(&fa, stdin_fd);
    }
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

// A signal can interrupt the wait, which is then repeated. A child killed by a signal counts as
// failed, like one with a nonzero status.
bool wait_ok(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Nearest-neighbour 4:3 with whole-number factors where possible: 320x200 becomes
// 1600x1200 (5 x 6 per pixel), 640x480 becomes 1280x960.
void output_size(int w, int h, int& ow, int& oh) {
    if (w == 320 && h == 200) {
        ow = 1600;
        oh = 1200;
    } else {
        ow = w * 2;
        oh = h * 2;
    }
}

}  // namespace

// An empty entry means the current directory, as in a shell: "/usr/bin::/bin" tries /usr/bin, then
// ".", then /bin. The loop runs while start <= size so that a trailing colon gives such an entry
// too.
std::string find_on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string all = path;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string dir = all.substr(start, end - start);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + program;
        struct stat st{};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

bool video_recorder_start(const std::string& path, int width, int height, int fps, std::string& error) {
    rec = recorder{};
    rec.ffmpeg = find_on_path("ffmpeg");
    if (rec.ffmpeg.empty()) {
        error = "--video needs ffmpeg on PATH (Debian package ffmpeg)";
        return false;
    }
    rec.path = path;
    rec.video_tmp = path + ".video.part.mkv";
    rec.audio_tmp = path + ".audio.part.raw";
    rec.width = width;
    rec.height = height;
    rec.fps = fps;
    int ow, oh;
    output_size(width, height, ow, oh);

    // Close-on-exec, or ffmpeg would hold the pipe's write end itself and never see its end.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = "cannot create a pipe to ffmpeg";
        return false;
    }
    // Options before -i describe the raw input, which carries no header of its own. yuv420p needs
    // even sides, and output_size yields only even ones.
    std::vector<std::string> args = {
        rec.ffmpeg, "-hide_banner", "-loglevel", "error", "-y",
        "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", std::to_string(width) + "x" + std::to_string(height),
        "-r", std::to_string(fps), "-i", "pipe:0",
        "-vf", "scale=" + std::to_string(ow) + ":" + std::to_string(oh) +
                   ":flags=neighbor:out_color_matrix=bt709:out_range=tv,setsar=1",
        "-c:v", "libx264", "-preset", "veryfast", "-crf", "12", "-pix_fmt", "yuv420p",
        "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv",
        as_file_url(rec.video_tmp)};
    // If ffmpeg dies, writing to the pipe would kill this program; with the signal ignored, fwrite
    // comes up short and the take is marked failed.
    std::signal(SIGPIPE, SIG_IGN);
    rec.pid = spawn(args, fds[0]);
    // With the read end still open here, a write after ffmpeg's death would block on a full pipe
    // instead of failing.
    close(fds[0]);
    if (rec.pid < 0) {
        close(fds[1]);
        error = "cannot start " + rec.ffmpeg;
        return false;
    }
    rec.video_pipe = fdopen(fds[1], "wb");
    rec.audio_file = std::fopen(rec.audio_tmp.c_str(), "wbe");
    if (!rec.video_pipe || !rec.audio_file) {
        error = "cannot write the temporary files next to " + path;
        // After a successful fdopen the stream owns the descriptor, so just one of these closes
        // it. That must come before wait_ok: ffmpeg reads until the pipe ends.
        if (rec.video_pipe) std::fclose(rec.video_pipe);
        else close(fds[1]);
        if (rec.audio_file) std::fclose(rec.audio_file);
        wait_ok(rec.pid);
        std::remove(rec.video_tmp.c_str());
        std::remove(rec.audio_tmp.c_str());
        rec = recorder{};
        return false;
    }
    rec.active = true;
    return true;
}

bool video_recorder_active() { return rec.active; }

void video_recorder_frame(const unsigned char* rgb) {
    if (!rec.active || rec.failed) return;
    // ffmpeg tells frames apart by size alone: 320x200 is 192000 bytes.
    size_t n = static_cast<size_t>(rec.width) * rec.height * 3;
    if (std::fwrite(rgb, 1, n, rec.video_pipe) != n) rec.failed = true;
    ++rec.frames;
}

void video_recorder_audio(const int16_t* samples, std::size_t frames, int rate, int channels) {
    if (!rec.active || rec.failed) return;
    // The raw file has no header, so the last block's format stands for the whole file when it is
    // joined.
    rec.audio_rate = rate;
    rec.audio_channels = channels;
    size_t n = frames * static_cast<size_t>(channels);
    if (std::fwrite(samples, sizeof(int16_t), n, rec.audio_file) != n) rec.failed = true;
}

bool video_recorder_finish(std::string& error) {
    if (!rec.active) return true;
    // Cleared first, so that finish_at_quit does nothing after a normal finish.
    rec.active = false;
    std::fclose(rec.video_pipe);
    std::fclose(rec.audio_file);
    // wait_ok comes first in the test so that the child is reaped even when a write had failed.
    bool ok = wait_ok(rec.pid) && !rec.failed;
    if (!ok) {
        error = "ffmpeg failed to encode the frames";
    } else {
        std::vector<std::string> args = {rec.ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                         "-i", as_file_url(rec.video_tmp)};
        // A rate still at 0 means no samples came, and the result has video only.
        if (rec.audio_rate > 0) {
            args.insert(args.end(), {"-f", "s16le", "-ar", std::to_string(rec.audio_rate), "-ac",
                                     std::to_string(rec.audio_channels), "-i", as_file_url(rec.audio_tmp),
                                     "-c:a", "aac", "-b:a", "320k"});
        }
        // The video stream is copied as encoded; only the audio is encoded in this pass.
        args.insert(args.end(), {"-c:v", "copy", "-map_metadata", "-1", as_file_url(rec.path)});
        pid_t pid = spawn(args, -1);
        ok = pid >= 0 && wait_ok(pid);
        if (!ok) error = "ffmpeg failed to write " + rec.path;
    }
    std::remove(rec.video_tmp.c_str());
    std::remove(rec.audio_tmp.c_str());
    return ok;
}

namespace {

void record_frame(uint64_t) {
    const vbe_current_mode& mode = vbe_current();
    if (!req.armed || !mode.graphics || !mode.memory) return;
    if (!rec.active) {
        // A failed start is reported once and not tried again at every frame.
        if (req.start_failed) return;
        std::string error;
        if (!video_recorder_start(req.path, mode.width, mode.height, frame_clock_rate(), error)) {
            std::fprintf(stderr, "quillon: --video: %s\n", error.c_str());
            req.start_failed = true;
            return;
        }
    }
    // The child was given one frame size at its start; a frame of another size would shift all
    // that follow, so it is left out.
    if (mode.width != rec.width || mode.height != rec.height) return;
    req.rgb.resize(static_cast<size_t>(mode.width) * mode.height * 3);
    screenshot_decode_rgb(mode, req.rgb.data());
    video_recorder_frame(req.rgb.data());
}

// An early exit (a fatal error, Esc) still leaves a playable file of what was shown.
void finish_at_quit() {
    std::string error;
    if (rec.active && !video_recorder_finish(error)) std::fprintf(stderr, "quillon: --video: %s\n", error.c_str());
}

}  // namespace

bool video_recorder_prepare(const std::string& path, std::string& error) {
    if (find_on_path("ffmpeg").empty()) {
        error = "--video needs ffmpeg on PATH (Debian package ffmpeg)";
        return false;
    }
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec || path.empty()) {
        error = "--video " + path + ": not a usable file name";
        return false;
    }
    req.path = full.string();
    // Hooked once: a second listener would record every frame and sample twice. A repeated call
    // only replaces the path.
    if (!req.armed) {
        frame_clock_add_listener(record_frame);
        audio_tap_add(video_recorder_audio);
        platform_on_quit(finish_at_quit);
    }
    req.armed = true;
    return true;
}

bool video_recorder_failed_to_start() { return req.start_failed; }
