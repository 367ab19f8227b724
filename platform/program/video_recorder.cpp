#include "platform/program/video_recorder.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/command/options.h"
#include "platform/command/shutdown.h"
#include "platform/display/frame_clock.h"
#include "platform/display/screenshot.h"
#include "platform/display/vbe_bios.h"
#include "platform/files/output_file.h"
#include "platform/program/controls.h"
#include "platform/sound/audio_tap.h"
#include "platform/sound/music_progress.h"

extern char** environ;

namespace {

struct recorder {
    bool active = false;
    std::string path, video_tmp, audio_tmp, final_tmp, ffmpeg;
    // Open while ffmpeg writes the files by name: their locks say a live run owns them.
    int video_lock = -1, audio_lock = -1, final_lock = -1;
    std::FILE* encoder_log = nullptr;
    // The sound has an encoder of its own, fed as the music comes, so that the end has
    // only the two streams to copy into one file.
    pid_t audio_pid = -1;
    std::FILE* audio_log = nullptr;
    int width = 0, height = 0, fps = 0;
    pid_t pid = -1;
    FILE* video_pipe = nullptr;
    FILE* audio_file = nullptr;   // the pipe to the sound's encoder
    int audio_rate = 0, audio_channels = 0;
    uint64_t frames = 0;
    uint64_t audio_frames = 0;
    bool failed = false;
} rec;

void report_progress(bool done);
void end_progress_line();
bool leaving_early = false;   // the quit path finishes the file: no final progress line

// What --video asked for; the recorder itself starts at the first frame.
struct request {
    std::string path, ffmpeg;
    bool armed = false;
    bool start_failed = false;
    std::vector<unsigned char> rgb;
} req;

// ffmpeg reads its output name as a URL unless told it is a file; user-supplied names
// therefore always go through the file: protocol.
std::string as_file_url(const std::string& p) { return "file:" + p; }

// ffmpeg runs in a process group of its own: a Ctrl+C on the terminal reaches the
// program alone, which then ends the recording itself and keeps the file. The signals
// the program ignores or catches are ordinary again in the encoder.
pid_t spawn(const std::vector<std::string>& args, int stdin_fd, int stderr_fd) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (stdin_fd >= 0) {
        posix_spawn_file_actions_adddup2(&fa, stdin_fd, 0);
        posix_spawn_file_actions_addclose(&fa, stdin_fd);
    }
    if (stderr_fd >= 0) posix_spawn_file_actions_adddup2(&fa, stderr_fd, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int sig : {SIGINT, SIGTERM, SIGPIPE}) sigaddset(&defaults, sig);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &fa, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

bool wait_ok(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ffmpeg's own messages go to an unnamed file of ours: passed on as they are after it
// ends, and its last line (the system's reason, as "No space left on device") goes into
// ours when it failed. Without one, ffmpeg writes to our stderr.
std::FILE* ffmpeg_log() {
    std::FILE* log = std::tmpfile();
    if (log) fcntl(fileno(log), F_SETFD, FD_CLOEXEC);   // only the ffmpeg it is for gets it
    return log;
}
int log_fd(std::FILE* log) { return log ? fileno(log) : -1; }

std::string ffmpeg_said(std::FILE*& log) {
    if (!log) return {};
    std::string text;
    char buf[4096];
    std::size_t n;
    std::rewind(log);
    while ((n = std::fread(buf, 1, sizeof buf, log)) > 0 && text.size() < (1u << 20)) text.append(buf, n);
    std::fclose(log);
    log = nullptr;
    if (!text.empty()) std::fputs(text.c_str(), stderr);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t start = text.find_last_of('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

std::string failure(const std::string& what, const std::string& said) {
    return said.empty() ? what : what + ": " + said;
}

// Nearest-neighbour to the --video-size frame, 4:3: 320x200 becomes 1600x1200 (5 x 6
// per pixel) by default, 640x480 then 1280x960 (whole factors again). 320x200 asks
// for the screen's own pixels.
bool native_size() { return g_options.video_width == 320 && g_options.video_height == 200; }

void output_size(int w, int h, int& ow, int& oh) {
    const bool default_size = g_options.video_width == 1600 && g_options.video_height == 1200;
    if (native_size()) {
        ow = w;
        oh = h;
    } else if (w == 640 && h == 480 && default_size) {
        ow = 1280;
        oh = 960;
    } else {
        ow = g_options.video_width;
        oh = g_options.video_height;
    }
}

// The CPUs this process may run on (taskset, cgroups), for the encoder's threads.
int usable_cores() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

// The encoder: x264 is nearly all of a recording's cost. Its ultrafast preset with
// CABAC and macroblock-tree rate control back on gives files of veryfast's size and
// quality at CRF 12 in under half its time; every core a thread, the scaler's too. The
// screen's own pixels go losslessly, as RGB.
std::vector<std::string> encoder_args(int w, int h) {
    const std::string threads = std::to_string(usable_cores());
    if (native_size()) {
        // Shown at 4:3 by players: 320x200 pixels are 5:6.
        const std::string sar = w * 3 == h * 4 ? "1" : std::to_string(h * 4) + "/" + std::to_string(w * 3);
        return {"-vf", "setsar=" + sar, "-c:v", "libx264rgb", "-preset", "ultrafast", "-x264-params", "cabac=1",
                "-qp", "0", "-threads", threads, "-pix_fmt", "rgb24"};
    }
    int ow, oh;
    output_size(w, h, ow, oh);
    return {"-vf", "scale=" + std::to_string(ow) + ":" + std::to_string(oh) +
                       ":flags=neighbor:out_color_matrix=bt709:out_range=tv:threads=" + threads + ",setsar=1",
            "-c:v", "libx264", "-preset", "ultrafast", "-x264-params", "cabac=1:mbtree=1:rc-lookahead=10",
            "-threads", threads, "-crf", std::to_string(g_options.video_quality), "-pix_fmt", "yuv420p",
            "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"};
}

}  // namespace

std::string find_on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string all = path;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string dir = all.substr(start, end - start);
        start = end + 1;
        // An empty or relative entry means a directory that depends on where we are: a
        // program found there is not run.
        if (dir.empty() || dir[0] != '/') continue;
        std::string candidate = dir + "/" + program;
        struct stat st{};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

namespace {

void remove_temporaries() {
    for (std::string* t : {&rec.video_tmp, &rec.audio_tmp, &rec.final_tmp})
        if (!t->empty()) {
            std::remove(t->c_str());
            t->clear();
        }
    for (int* fd : {&rec.video_lock, &rec.audio_lock, &rec.final_lock})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
}

// A temporary of our own next to the target; ffmpeg writes into it by name, while
// lock (or the stream) keeps it open.
bool make_temp(const std::string& target, const std::string& suffix, std::string& tmp, std::string& error,
               int* lock, FILE** keep_open = nullptr) {
    const int fd = output_create_temp(target, suffix, tmp, error);
    if (fd < 0) return false;
    if (!keep_open) {
        *lock = fd;
        return true;
    }
    *keep_open = fdopen(fd, "wb");
    if (*keep_open) return true;
    close(fd);
    error = "cannot write " + tmp + ": " + std::strerror(errno);
    return false;
}

std::string extension_of(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

bool video_recorder_start(const std::string& path, int width, int height, int fps, std::string& error) {
    rec = recorder{};
    rec.ffmpeg = req.ffmpeg.empty() ? find_on_path("ffmpeg") : req.ffmpeg;
    if (rec.ffmpeg.empty()) {
        error = "--video needs ffmpeg on PATH (Debian package ffmpeg)";
        return false;
    }
    rec.path = path;
    rec.width = width;
    rec.height = height;
    rec.fps = fps;

    if (!make_temp(path, ".mkv", rec.video_tmp, error, &rec.video_lock) ||
        !make_temp(path, ".mka", rec.audio_tmp, error, &rec.audio_lock)) {
        remove_temporaries();
        return false;
    }
    // Close-on-exec, or ffmpeg would hold the pipe's write end itself and never see its end.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot create a pipe to ffmpeg: ") + std::strerror(errno);
        remove_temporaries();
        return false;
    }
    std::vector<std::string> args = {
        rec.ffmpeg, "-hide_banner", "-loglevel", "error", "-y",
        "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", std::to_string(width) + "x" + std::to_string(height),
        "-r", std::to_string(fps), "-i", "pipe:0"};
    const std::vector<std::string> encoder = encoder_args(width, height);
    args.insert(args.end(), encoder.begin(), encoder.end());
    args.push_back(as_file_url(rec.video_tmp));
    std::signal(SIGPIPE, SIG_IGN);
    rec.encoder_log = ffmpeg_log();
    rec.pid = spawn(args, fds[0], log_fd(rec.encoder_log));
    close(fds[0]);
    rec.video_pipe = rec.pid >= 0 ? fdopen(fds[1], "wb") : nullptr;
    if (!rec.video_pipe) {
        error = rec.pid < 0 ? "cannot start " + rec.ffmpeg : "cannot write to ffmpeg";
        close(fds[1]);
        if (rec.pid >= 0) wait_ok(rec.pid);
        ffmpeg_said(rec.encoder_log);
        remove_temporaries();
        rec = recorder{};
        return false;
    }
    rec.active = true;
    return true;
}

bool video_recorder_active() { return rec.active; }

void video_recorder_frame(const unsigned char* rgb) {
    if (!rec.active || rec.failed) return;
    size_t n = static_cast<size_t>(rec.width) * rec.height * 3;
    if (std::fwrite(rgb, 1, n, rec.video_pipe) != n) {
        rec.failed = true;
        const int e = errno;
        // ffmpeg has let go of its input: it is ending, and says why (a full disk).
        wait_ok(rec.pid);
        rec.pid = -1;
        const std::string said = ffmpeg_said(rec.encoder_log);
        output_report_failure("--video: ffmpeg stopped taking frames for " + rec.path + ": " +
                              (said.empty() ? std::strerror(e) : said));
    }
    ++rec.frames;
}

namespace {

// At the first block of sound, when its rate is known.
bool start_audio_encoder(int rate, int channels) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    const std::vector<std::string> args = {
        rec.ffmpeg, "-hide_banner", "-loglevel", "error", "-y", "-f", "s16le", "-ar", std::to_string(rate),
        "-ac", std::to_string(channels), "-i", "pipe:0", "-c:a", "aac", "-b:a", "320k", as_file_url(rec.audio_tmp)};
    rec.audio_log = ffmpeg_log();
    rec.audio_pid = spawn(args, fds[0], log_fd(rec.audio_log));
    close(fds[0]);
    rec.audio_file = rec.audio_pid >= 0 ? fdopen(fds[1], "wb") : nullptr;
    if (rec.audio_file) return true;
    close(fds[1]);
    if (rec.audio_pid >= 0) wait_ok(rec.audio_pid);
    rec.audio_pid = -1;
    return false;
}

// What the sound's encoder said when it let go of its input (a full disk), once ended.
std::string audio_encoder_end() {
    if (rec.audio_file) std::fclose(rec.audio_file);
    rec.audio_file = nullptr;
    const bool ok = rec.audio_pid >= 0 && wait_ok(rec.audio_pid);
    rec.audio_pid = -1;
    const std::string said = ffmpeg_said(rec.audio_log);
    return ok ? std::string() : said.empty() ? "it failed" : said;
}

}  // namespace

void video_recorder_audio(const int16_t* samples, std::size_t frames, int rate, int channels) {
    if (!rec.active || rec.failed) return;
    if (!rec.audio_file) {
        if (rec.audio_rate > 0) return;   // its encoder has ended
        rec.audio_rate = rate;
        rec.audio_channels = channels;
        if (!start_audio_encoder(rate, channels)) {
            rec.failed = true;
            output_report_failure("--video: cannot start " + rec.ffmpeg + " for the sound of " + rec.path + ": " +
                                  std::strerror(errno));
            return;
        }
    }
    size_t n = frames * static_cast<size_t>(channels);
    if (std::fwrite(samples, sizeof(int16_t), n, rec.audio_file) != n) {
        rec.failed = true;
        const int e = errno;
        const std::string said = audio_encoder_end();
        output_report_failure("--video: ffmpeg stopped taking the sound for " + rec.path + ": " +
                              (said.empty() || said == "it failed" ? std::strerror(e) : said));
        return;
    }
    rec.audio_frames += frames;
}

namespace {

// The picture outlives the music by the fade to black: the sound track is padded with
// silence to the video's length, so players show the whole picture with its track.
bool pad_audio() {
    if (!rec.audio_file || rec.fps <= 0) return true;
    const uint64_t wanted = rec.frames * static_cast<uint64_t>(rec.audio_rate) / static_cast<uint64_t>(rec.fps);
    const std::vector<int16_t> silence(4096 * static_cast<size_t>(rec.audio_channels), 0);
    while (rec.audio_frames < wanted) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(wanted - rec.audio_frames, 4096));
        const size_t samples = n * static_cast<size_t>(rec.audio_channels);
        if (std::fwrite(silence.data(), sizeof(int16_t), samples, rec.audio_file) != samples) return false;
        rec.audio_frames += n;
    }
    return true;
}

}  // namespace

bool video_recorder_finish(std::string& error) {
    if (!rec.active) return true;
    if (leaving_early || rec.failed) end_progress_line();
    else report_progress(true);
    rec.active = false;
    std::fclose(rec.video_pipe);
    const bool has_sound = rec.audio_file != nullptr;
    const bool padded = pad_audio();
    const int pad_errno = errno;
    const std::string sound_said = audio_encoder_end();
    const bool sound_written = padded && sound_said.empty();
    const bool encoded = rec.pid >= 0 && wait_ok(rec.pid);
    const std::string said = ffmpeg_said(rec.encoder_log);
    bool ok = encoded && sound_written && !rec.failed;
    if (rec.failed) {
        error = rec.path + " is not written";   // why has been told as it happened
    } else if (!encoded) {
        error = failure("ffmpeg failed to encode the frames", said);
    } else if (!sound_written) {
        error = failure("ffmpeg failed to encode the sound", !padded && sound_said == "it failed"
                                                                  ? std::string(std::strerror(pad_errno))
                                                                  : sound_said);
    } else if (!make_temp(rec.path, extension_of(rec.path), rec.final_tmp, error, &rec.final_lock)) {
        ok = false;
    } else {
        std::vector<std::string> args = {rec.ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                         "-i", as_file_url(rec.video_tmp)};
        if (has_sound) args.insert(args.end(), {"-i", as_file_url(rec.audio_tmp)});
        args.insert(args.end(), {"-c", "copy", "-map_metadata", "-1", as_file_url(rec.final_tmp)});
        std::FILE* log = ffmpeg_log();
        pid_t pid = spawn(args, -1, log_fd(log));
        ok = pid >= 0 && wait_ok(pid);
        const std::string muxer_said = ffmpeg_said(log);
        if (!ok) error = failure("ffmpeg failed to write " + rec.path, muxer_said);
        else if (output_commit(rec.final_tmp, rec.path, error)) rec.final_tmp.clear();
        else ok = false;
    }
    remove_temporaries();
    return ok;
}

namespace {

// The progress line: the part, how far the music is, the speed against real time and
// the time left. In place on a terminal; otherwise a plain line per tenth and per part.
struct progress_state {
    bool started = false, tty = false, line_open = false;
    std::chrono::steady_clock::time_point start, last;
    int last_tenth = -1, last_part = -2;
    double music_start = -1;   // where the music was at the first frame (a part starts at its cue)
    double expected_s = 0;     // the video's expected length: the music left, then the fade
} progress;

void report_progress(bool done) {
    using clock = std::chrono::steady_clock;
    const auto now = clock::now();
    if (!progress.started) {
        progress.started = true;
        progress.tty = isatty(2) == 1;
        progress.start = progress.last = now;
    }
    const double fade_s = 255.0 / rec.fps;
    const double shown_s = static_cast<double>(rec.frames) / rec.fps;
    double position = 0, length = 0;
    const bool music = midas_music_progress(position, length);
    // Without music the show is in its fade to black, the last few seconds.
    if (music && progress.music_start < 0) progress.music_start = position;
    // Picture and music share the virtual clock, so music seconds are video seconds.
    if (music) progress.expected_s = length - progress.music_start + fade_s;
    if (g_options.length_frames > 0) progress.expected_s = static_cast<double>(g_options.length_frames) / rec.fps;
    const double expected = std::max(progress.expected_s, shown_s);
    const double percent = done ? 100.0 : std::min(99.0, expected > 0 ? 100.0 * shown_s / expected : 0.0);
    const double wall = std::chrono::duration<double>(now - progress.start).count();
    const double speed = wall > 0 ? shown_s / wall : 0;
    const double left_s = done || speed <= 0 ? 0 : (expected - shown_s) / speed;
    int index = -1, count = 0;
    const char* part = controls_part(index, count);
    const int tenth = static_cast<int>(percent / 10);
    if (progress.tty) {
        if (!done && now - progress.last < std::chrono::milliseconds(200)) return;
    } else if (!done && tenth == progress.last_tenth && index == progress.last_part) {
        return;
    }
    progress.last = now;
    progress.last_tenth = tenth;
    progress.last_part = index;
    char where[64];
    if (index >= 0) std::snprintf(where, sizeof where, "%s (%d/%d)", part, index + 1, count);
    else std::snprintf(where, sizeof where, "%s", "fade-out");
    // The speed needs a moment of measuring before it means anything.
    char left[16] = "-:--";
    if (done || wall >= 1.0) {
        const int s = static_cast<int>(left_s + 0.5);
        std::snprintf(left, sizeof left, "%d:%02d", s / 60, s % 60);
    }
    // The picture written so far (the sound joins it at the end).
    struct stat st{};
    const double mb = stat(rec.video_tmp.c_str(), &st) == 0 ? static_cast<double>(st.st_size) / 1e6 : 0;
    std::fprintf(stderr, "%squillon: recording %-16s %3d%%  %5.1fx real time  %s left  %.0f MB%s",
                 progress.tty ? "\r" : "", where, static_cast<int>(percent), speed, left, mb,
                 progress.tty ? "\x1b[K" : "\n");
    if (progress.tty && done) std::fputc('\n', stderr);
    progress.line_open = progress.tty && !done;
    std::fflush(stderr);
}

// A line in place must be ended before anything else is printed.
void end_progress_line() {
    if (progress.line_open) std::fputc('\n', stderr);
    progress.line_open = false;
}

void record_frame(uint64_t n) {
    if (n < g_options.start_frame) return;   // leading in to --start
    const vbe_current_mode& mode = vbe_current();
    if (!req.armed || !mode.graphics || !mode.memory) return;
    if (!rec.active) {
        if (req.start_failed) return;
        std::string error;
        if (!video_recorder_start(req.path, mode.width, mode.height, frame_clock_rate(), error)) {
            output_report_failure("--video: " + error);
            req.start_failed = true;
            return;
        }
    }
    if (mode.width != rec.width || mode.height != rec.height) return;
    req.rgb.resize(static_cast<size_t>(mode.width) * mode.height * 3);
    screenshot_decode_rgb(mode, req.rgb.data());
    video_recorder_frame(req.rgb.data());
    report_progress(false);
}

// An early exit (a fatal error, Esc, a signal) still leaves a playable file of what was
// shown, and says that it holds only part of the show.
void finish_at_quit() {
    if (!rec.active) return;
    leaving_early = true;
    const std::string path = rec.path;
    const double seconds = rec.fps > 0 ? static_cast<double>(rec.frames) / rec.fps : 0;
    std::string error;
    if (!video_recorder_finish(error)) std::fprintf(stderr, "quillon: --video: %s\n", error.c_str());
    else
        std::fprintf(stderr, "quillon: --video: the show was left early: %s is partial, its first %.1f s only\n",
                     path.c_str(), seconds);
}

}  // namespace

int video_recorder_prepare(const std::string& path, std::string& error) {
    const std::string ext = extension_of(path);
    if (ext != ".mp4" && ext != ".mkv" && ext != ".mov") {
        error = "--video " + path + ": the recording is written as .mp4, .mkv or .mov";
        return 2;
    }
    std::string target;
    if (!output_check_target(path, target, error)) {
        error = "--video " + error;
        return 1;
    }
    // Found now, by absolute path.
    req.ffmpeg = find_on_path("ffmpeg");
    if (req.ffmpeg.empty()) {
        error = "--video needs ffmpeg on PATH (Debian package ffmpeg)";
        return 1;
    }
    req.path = target;
    if (!req.armed) {
        frame_clock_add_listener(record_frame);
        audio_tap_add(video_recorder_audio);
        vbe_on_text_mode(video_recorder_text_mode);
        platform_on_quit(finish_at_quit);
    }
    req.armed = true;
    return -1;
}

bool video_recorder_failed_to_start() { return req.start_failed; }

void video_recorder_text_mode() { end_progress_line(); }
