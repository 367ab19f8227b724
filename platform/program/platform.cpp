// Platform set-up from the command line, before the show starts.
#include "platform/program/platform.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/command/options.h"
#include "platform/command/shutdown.h"
#include "platform/display/display_pacing.h"
#include "platform/display/frame_clock.h"
#include "platform/display/frame_pacing.h"
#include "platform/display/osd.h"
#include "platform/display/screen.h"
#include "platform/display/vbe_bios.h"
#include "platform/display/video_access.h"
#include "platform/files/data_search.h"
#include "platform/files/output_file.h"
#include "platform/program/controls.h"
#include "platform/program/snapshots.h"
#include "platform/program/video_recorder.h"
#include "platform/sound/midas.h"
#include "platform/sound/midas_clock.h"

namespace {

// The user's pictures directory as the XDG user-dirs file names it, else ~/Pictures,
// else the directory the program was started in.
std::string pictures_directory() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const char* home = std::getenv("HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string config_dir = config && *config ? config : home ? std::string(home) + "/.config" : "";
    std::ifstream dirs(config_dir + "/user-dirs.dirs");
    std::string line, found;
    while (std::getline(dirs, line)) {
        const std::string key = "XDG_PICTURES_DIR=\"";
        if (line.rfind(key, 0) != 0 || line.back() != '"') continue;
        found = line.substr(key.size(), line.size() - key.size() - 1);
        if (found.rfind("$HOME", 0) == 0) found = (home ? home : "") + found.substr(5);
    }
    if (!found.empty() && fs::is_directory(found, ec)) return found;
    if (home && fs::is_directory(std::string(home) + "/Pictures", ec)) return std::string(home) + "/Pictures";
    return fs::current_path(ec).string();   // the start directory
}

// --shots and --out: the directory is checked now; F12 shots go there or to the pictures.
bool check_screenshots() {
    std::string error;
    if (!g_options.shots.empty() || g_options.out_given) {
        if (!output_check_directory(g_options.out_dir, g_options.out_dir, error)) {
            std::fprintf(stderr, "quillon: --out %s\n", error.c_str());
            return false;
        }
    } else {
        std::error_code ec;
        std::filesystem::path out = std::filesystem::absolute(g_options.out_dir, ec);
        if (!ec) g_options.out_dir = out.lexically_normal().string();
    }
    g_options.screenshot_dir = g_options.out_given ? g_options.out_dir : pictures_directory();
    return true;
}

// What the player's options set up, at the start or in a player taking over.
void set_up_player() {
    display_set_refresh_mhz(g_options.display_mhz);
    MIDASsetMute(g_options.mute);
    osd_set_enabled(g_options.osd);
    platform_catch_signals();
}

}  // namespace

int platform_init() {
    vbe_card card = vbe_default_card();
    card.version = static_cast<uint16_t>(g_options.vbe_version);
    if (!g_options.vbe_modes.empty()) {
        std::string error;
        if (!vbe_parse_modes(g_options.vbe_modes, card.modes, error)) {
            std::fprintf(stderr, "quillon: --vbe-modes: %s\nTry 'quillon --help'.\n", error.c_str());
            return 2;
        }
    }
    vbe_card_install(card);

    // Every output name means the directory the program was started in, although the
    // show runs inside its data directory; each target is checked now, not after the show.
    // Nothing to load anywhere: the places tried and what to do say it all.
    if (!data_search_resolve()) return 1;
    output_protect_directory(g_options.data_dir);
    std::string error;
    if (!g_options.wav.empty() && !output_check_target(g_options.wav, g_options.wav, error)) {
        std::fprintf(stderr, "quillon: --wav %s\n", error.c_str());
        return 1;
    }
    if (!check_screenshots()) return 1;

    // A recording follows the virtual clock: one presented frame is one video frame.
    if (!g_options.video.empty()) {
        g_options.headless = true;
        int status = video_recorder_prepare(g_options.video, error);
        if (status >= 0) {
            std::fprintf(stderr, "quillon: %s\n", error.c_str());
            if (status == 2) std::fprintf(stderr, "Try 'quillon --help'.\n");
            return status;
        }
    }

    set_up_player();
    video_access_after_present(controls_after_present);
    // --length: the clip is over after its last frame, a whole recording; with --loop it
    // plays again from its start (a loop never records).
    video_access_on_clip_end([] {
        if (g_options.loop) controls_restart(-1);
        platform_quit(platform_finish(0));
    });
    platform_on_quit(screen_shutdown);   // registered first, so it runs after every other handler
    snapshots_start();   // before the window and the sound device: the keeper has neither
    screen_init();
    return -1;
}

void platform_become_player(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    g_options = options{};
    int status = parse_options(static_cast<int>(args.size()), argv.data());
    if (status < 0 && !check_screenshots()) status = 1;
    if (status >= 0) platform_quit(status);
    set_up_player();
    MIDASsetVolume(g_options.volume);
    frame_clock_choose();
    screen_init();
    if (vbe_current().graphics) screen_show(vbe_current());
    midas_become_player();
    controls_player_started();
    frame_clock_thawed();
}

int platform_finish(int status) {
    snapshots_show_over();
    // A shot past the last frame is an output that was asked for and never written.
    const uint64_t frames = frame_clock_presented();
    std::string missed;
    for (long n : g_options.shots)
        if (static_cast<uint64_t>(n) > frames) {
            if (!missed.empty()) missed += ',';
            missed += std::to_string(n);
        }
    if (!missed.empty()) {
        const uint64_t seconds = frames / static_cast<uint64_t>(frame_clock_rate());
        std::fprintf(stderr, "quillon: --shots %s: not written, the show ends after %llu frames (%llu:%02llu)\n",
                     missed.c_str(), static_cast<unsigned long long>(frames),
                     static_cast<unsigned long long>(seconds / 60), static_cast<unsigned long long>(seconds % 60));
        if (status == 0) status = 1;
    }
    std::string error;
    if (video_recorder_active() && !video_recorder_finish(error)) {
        std::fprintf(stderr, "quillon: --video: %s\n", error.c_str());
        return status == 0 ? 1 : status;
    }
    if ((video_recorder_failed_to_start() || output_failed()) && status == 0) return 1;
    return status;
}
