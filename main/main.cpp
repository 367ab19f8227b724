// Entry point: our own options configure the platform layer, then the show runs.
#include <cstdio>
#include <string>

#include "main/demo.h"
#include "main/show_stats.h"
#include "platform/command/options.h"
#include "platform/command/shutdown.h"
#include "platform/display/frame_clock.h"
#include "platform/program/controls.h"
#include "platform/program/platform.h"

namespace {

// --part: list the names, or start at one; -1 to go on, else the exit status.
int choose_part() {
    if (g_options.part.empty()) return -1;
    if (g_options.part == "list") {
        for (const demo_effect& e : demo_effects) std::printf("%-10s %s\n", e.name, e.description);
        return 0;
    }
    const int index = demo_find_effect(g_options.part.c_str());
    if (index < 0) {
        std::fprintf(stderr, "quillon: --part: no effect called %s ('--part list' names them)\nTry 'quillon --help'.\n",
                     g_options.part.c_str());
        return 2;
    }
    demo_first_effect = index;
    return -1;
}

bool stats_printed = false;

// Also when the show is left early (Esc, the window closed, a signal); a jump only
// starts the next run, which prints its own.
void print_stats() {
    if (stats_printed || platform_restarting()) return;
    stats_printed = true;
    show_stats_print(stderr);
}

void (*chained_effect_hook)(int, bool) = nullptr;

void on_effect(int index, bool starting) {
    if (starting) controls_part_started(index, demo_effect_count, demo_effects[index].name);
    if (chained_effect_hook) chained_effect_hook(index, starting);
}

}  // namespace

int main(int argc, char** argv) {
    int status = parse_options(argc, argv);
    if (status >= 0) return status;
    status = choose_part();
    if (status >= 0) return status;
    if (g_options.jump >= 0) demo_first_effect = g_options.jump < demo_effect_count ? g_options.jump : demo_effect_count;
    status = platform_init();
    if (status >= 0) return status;
    if (g_options.stats) {
        show_stats_install();
        platform_on_quit(print_stats);
    }
    chained_effect_hook = demo_on_effect;
    demo_on_effect = on_effect;
    status = demo_main(g_options.data_dir);
    if (status == 0 && g_options.start_frame > 1 && frame_clock_presented() < g_options.start_frame) {
        const uint64_t frames = frame_clock_presented();
        const uint64_t seconds = frames / static_cast<uint64_t>(frame_clock_rate());
        // Also reached by a seek forward past the end: the frame is named, not the option.
        std::fprintf(stderr, "quillon: the show ends before frame %llu, after %llu frames (%llu:%02llu)\n",
                     static_cast<unsigned long long>(g_options.start_frame), static_cast<unsigned long long>(frames),
                     static_cast<unsigned long long>(seconds / 60), static_cast<unsigned long long>(seconds % 60));
        status = 1;
    }
    if (g_options.stats) print_stats();
    status = platform_finish(status);
    // Each round starts as the first did.
    if (status == 0 && g_options.loop) controls_restart(-1);
    return status;
}
