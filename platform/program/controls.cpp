// The player's controls. A jump starts the program again at the chosen part rather
// than unwinding the running effect: the effects free and change what the preload
// built, so only a fresh start gives a part exactly the state --part gives it. A seek
// forward goes on from the running show instead: its frames up to the target are
// computed as a headless run computes them, so it lands where a whole run is there,
// for the cost of the frames it skips only. A seek back plays on from a copy of the
// show kept on the way where there is one (snapshots.h), else starts again at the frame.
// A run started at a part (--part, or a jump) is the same run each time too: a seek
// that starts again starts that run, at its frame.
#include "platform/program/controls.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/command/options.h"
#include "platform/command/shutdown.h"
#include "platform/display/frame_clock.h"
#include "platform/display/osd.h"
#include "platform/display/frame_pacing.h"
#include "platform/display/screen.h"
#include "platform/display/screenshot.h"
#include "platform/display/vbe_bios.h"
#include "platform/files/data_dir.h"
#include "platform/files/output_file.h"
#include "platform/sound/midas.h"
#include "platform/sound/midas_clock.h"

namespace {

// Pressing Left again within this much show time of a part's start goes one part back.
constexpr double previous_part_window_s = 2.0;
constexpr int seek_step_s = 5;   // Up and Down

int part_index = -1, part_count = 0;
const char* part_name = "";
uint64_t part_start_frame = 0;
int run_part = -1;   // the part this run started at
const char* run_part_name = "";

bool paused = false;
bool shot_wanted = false;
int jump_to = -1;
uint64_t seek_to = 0;   // a frame to seek to (from 1); 0 for none
bool seek_pauses = false;   // and hold it there
bool told_no_jumps = false;

uint64_t polls = 0;
size_t next_scripted = 0;

void update_title() {
    if (part_index < 0) return;
    char title[128];
    std::snprintf(title, sizeof title, "Quillon: %s (%d/%d)%s%s", part_name, part_index + 1, part_count,
                  paused ? " - paused" : "", MIDASgetMute() ? " - muted" : "");
    screen_set_title(title);
}

bool recording() { return !g_options.video.empty() || !g_options.wav.empty(); }

void request_jump(int target) {
    if (part_index < 0) return;   // before the first part (loading, the 640x480 notice)
    if (recording()) {
        if (!told_no_jumps) std::fprintf(stderr, "quillon: no jumps while recording\n");
        told_no_jumps = true;
        return;
    }
    if (target < 0) target = 0;
    if (target > part_count) target = part_count;
    jump_to = target;
}

// A seek lands on exactly the picture a whole run shows at the frame, with the music
// from that moment.
void request_seek(int64_t frames, bool pause) {
    if (part_index < 0) return;
    if (recording()) {
        if (!told_no_jumps) std::fprintf(stderr, "quillon: no jumps while recording\n");
        told_no_jumps = true;
        return;
    }
    // Keys are read while a frame is presented, before it is counted: that frame is on
    // screen. Presses read together add up (three times Up: 15 s, one seek).
    const auto from = seek_to > 0 ? static_cast<int64_t>(seek_to) : static_cast<int64_t>(frame_clock_presented()) + 1;
    seek_to = static_cast<uint64_t>(std::max<int64_t>(1, from + frames));
    seek_pauses = pause || paused;   // said where it lands
}

void set_paused(bool on) {
    if (paused == on) return;
    paused = on;
    MIDASpauseMusic(on);
    if (on) osd_note("Paused");
    else osd_clear_note();
    if (!on) frame_clock_resume();
    update_title();
}

void poll_keys() {
    platform_check_signals();
    ++polls;
    const std::vector<scripted_key>& script = g_options.keys;
    while (next_scripted < script.size() && script[next_scripted].poll <= polls) controls_press(script[next_scripted++].key);
}

bool script_exhausted() { return next_scripted >= g_options.keys.size(); }

// Started at a part rather than at the show's start: its frames count from there.
bool part_run() { return run_part >= 0 && (g_options.jump >= 0 || !g_options.part.empty()); }

}  // namespace

namespace {

[[noreturn]] void restart_at(int target, uint64_t frame) {
    // At a frame of a part run: the same part, and the frame counted from it.
    if (target < 0 && part_run() && (frame > 0 || g_options.start_frame > 1)) target = run_part;
    std::vector<scripted_key> rest;
    for (size_t i = next_scripted; i < g_options.keys.size(); ++i)
        rest.push_back({g_options.keys[i].poll - polls, g_options.keys[i].key});
    // A seek of the whole show may play on from a copy kept on the way (snapshots.h).
    platform_restart(
        options_restart_args(target, screen_fullscreen(), MIDASgetVolume(), MIDASgetMute(), rest, frame, paused),
        data_dir_leave, target < 0 ? frame : 0);
}

}  // namespace

void controls_restart(int target) { restart_at(target, 0); }

namespace {

void handle_requests() {
    if (shot_wanted) {
        shot_wanted = false;
        std::string error;
        const std::string path = controls_save_screenshot(g_options.screenshot_dir, error);
        if (path.empty()) {
            std::fprintf(stderr, "quillon: no screenshot: %s\n", error.c_str());
            osd_note("No screenshot: " + error);
        } else {
            std::fprintf(stderr, "quillon: screenshot %s\n", path.c_str());
            osd_note("Screenshot saved: " + path.substr(path.rfind('/') + 1));
        }
    }
    if (jump_to >= 0) controls_restart(jump_to);
    if (seek_to > 0) {
        const uint64_t to = seek_to;
        seek_to = 0;
        // Back (or when the music cannot follow): the program starts again at the frame.
        // The frame on screen is counted next; the music goes on from the one before it.
        const uint64_t counted = frame_clock_presented();
        if (to <= counted + 1 || !midas_catch_up(counted, to - 1)) {
            paused = seek_pauses;
            restart_at(-1, to);
        }
        // On from here, as a run started at the frame: the frames before it are computed,
        // not shown, with the music following; the first shown says where it is.
        if (paused) {
            paused = false;
            MIDASpauseMusic(false);
            osd_clear_note();
            update_title();
        }
        g_options.start_frame = to;
        g_options.start_paused = seek_pauses;
    }
}

// The first frame shown: a run started paused (a seek or jump made while paused) holds
// it, and a start inside the show says where it is.
void first_frame_shown() {
    if (g_options.start_paused) set_paused(true);
    if (g_options.start_frame > 1) {
        const uint64_t frame = g_options.start_frame;
        const uint64_t centis = (frame - 1) * 100 / static_cast<uint64_t>(frame_clock_rate());
        // In a part run the time is counted from the part it started at, which says so.
        const std::string from = part_run() ? std::string(run_part_name) + " +" : "";
        char text[96];
        std::snprintf(text, sizeof text, "%s%llu:%02llu.%02llu (frame %llu)", from.c_str(),
                      static_cast<unsigned long long>(centis / 6000),
                      static_cast<unsigned long long>(centis / 100 % 60), static_cast<unsigned long long>(centis % 100),
                      static_cast<unsigned long long>(frame));
        osd_note(text);
        std::fprintf(stderr, "quillon: at %s\n", text);
    }
}

}  // namespace

void controls_part_started(int index, int count, const char* name) {
    part_index = index;
    part_count = count;
    part_name = name;
    part_start_frame = frame_clock_presented();
    if (run_part < 0) {
        run_part = index;
        run_part_name = name;
    }
    update_title();
    // A jump started this run: say where it went.
    static bool jump_told = false;
    if (!jump_told && g_options.jump >= 0 && index == g_options.jump)
        osd_note("Part " + std::to_string(index + 1) + "/" + std::to_string(count) + ": " + name);
    jump_told = true;
}

void controls_player_started() { update_title(); }

const char* controls_part(int& index, int& count) {
    index = part_index;
    count = part_count;
    return part_name;
}

void controls_pending(int& jump, bool& screenshot, bool& pause) {
    jump = jump_to;
    screenshot = shot_wanted;
    pause = paused;
}

void controls_press(player_key key) {
    // Ahead of --start nothing is shown yet: only the ways out count.
    const bool leading_in = frame_clock_presented() + 1 < g_options.start_frame;
    if (leading_in && key != player_key::q && key != player_key::escape) return;
    switch (key) {
    case player_key::space:
    case player_key::p:
        if (part_index >= 0) set_paused(!paused);
        break;
    case player_key::right:
    case player_key::page_down:
        request_jump(part_index + 1);
        break;
    case player_key::left:
    case player_key::page_up: {
        const double since = static_cast<double>(frame_clock_presented() - part_start_frame) / frame_clock_rate();
        request_jump(since < previous_part_window_s && part_index > 0 ? part_index - 1 : part_index);
        break;
    }
    case player_key::home:
        request_jump(0);
        break;
    case player_key::up:
    case player_key::down:
        request_seek((key == player_key::up ? 1 : -1) * seek_step_s * frame_clock_rate(), paused);
        break;
    case player_key::period:
    case player_key::comma:
        request_seek(key == player_key::period ? 1 : -1, true);
        break;
    case player_key::m:
        if (MIDASsetMute(!MIDASgetMute())) std::fprintf(stderr, "quillon: muted\n");
        else std::fprintf(stderr, "quillon: unmuted, volume %d%%\n", MIDASgetVolume());
        osd_volume(MIDASgetVolume(), MIDASgetMute());
        update_title();
        break;
    case player_key::plus:
    case player_key::minus:
    case player_key::nine:
    case player_key::zero: {
        // A change of volume unmutes, and says so.
        const bool was_muted = MIDASgetMute();
        const int volume = MIDASchangeVolume(key == player_key::plus || key == player_key::zero ? 1 : -1);
        std::fprintf(stderr, "quillon: %svolume %d%%\n", was_muted ? "unmuted, " : "", volume);
        osd_volume(volume, false);
        update_title();
        break;
    }
    case player_key::f1:
        osd_toggle_help();
        break;
    case player_key::escape:
    case player_key::q:
        platform_quit(0);
    case player_key::s:
    case player_key::f12:
    case player_key::print_screen:
        shot_wanted = true;
        break;
    default:
        break;
    }
}

void controls_after_present() {
    // The first frame of the run, or the first after a seek forward.
    static uint64_t landed = 0;
    if (landed != g_options.start_frame) first_frame_shown();
    landed = g_options.start_frame;
    poll_keys();
    handle_requests();
    while (paused) {
        // Nothing but a scripted key could resume a headless run: don't wait forever.
        if (g_options.headless && script_exhausted()) {
            set_paused(false);
            break;
        }
        screen_idle(vbe_current());
        poll_keys();
        handle_requests();
    }
}

std::string controls_save_screenshot(const std::string& dir, std::string& error) {
    const vbe_current_mode& mode = vbe_current();
    std::string temp;
    const int fd = output_create_temp(dir + "/quillon.png", ".png", temp, error);
    if (fd < 0) return "";
    close(fd);
    if (!screenshot_write_png(temp, mode, error)) {
        unlink(temp.c_str());
        return "";
    }
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    // A hard link never replaces a file that exists, so two shots in one second, or
    // another program's file, are never overwritten.
    for (int n = 1; n < 1000; ++n) {
        std::string path = dir + "/quillon-" + stamp;
        if (n > 1) {
            path += '-';
            path += std::to_string(n);
        }
        path += ".png";
        if (link(temp.c_str(), path.c_str()) == 0) {
            unlink(temp.c_str());
            return path;
        }
        if (errno != EEXIST) {
            error = path + ": " + std::strerror(errno);
            unlink(temp.c_str());
            return "";
        }
    }
    unlink(temp.c_str());
    error = "too many screenshots in the same second";
    return "";
}
