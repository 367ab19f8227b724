// Platform set-up from the command line, before the show starts.
#include "platform/platform.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/options.h"
#include "platform/screen.h"
#include "platform/shutdown.h"
#include "platform/vbe_bios.h"
#include "platform/video_recorder.h"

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

    // Screenshots go where the user meant, although the show runs inside the data directory.
    if (!g_options.shots.empty()) {
        std::error_code ec;
        std::filesystem::path out = std::filesystem::absolute(g_options.out_dir, ec);
        if (!ec) std::filesystem::create_directories(out, ec);
        if (ec) {
            std::fprintf(stderr, "quillon: --out %s: %s\n", g_options.out_dir.c_str(), ec.message().c_str());
            return 2;
        }
        g_options.out_dir = out.string();
    }

    // A recording follows the virtual clock: one presented frame is one video frame.
    if (!g_options.video.empty()) {
        g_options.headless = true;
        std::string error;
        if (!video_recorder_prepare(g_options.video, error)) {
            std::fprintf(stderr, "quillon: %s\n", error.c_str());
            return 1;
        }
    }

    platform_on_quit(screen_shutdown);   // registered first, so it runs after every other handler
    screen_init();
    return -1;
}

int platform_finish(int status) {
    std::string error;
    if (video_recorder_active() && !video_recorder_finish(error)) {
        std::fprintf(stderr, "quillon: --video: %s\n", error.c_str());
        return status == 0 ? 1 : status;
    }
    if (video_recorder_failed_to_start() && status == 0) return 1;
    return status;
}
