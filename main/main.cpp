// Entry point: our own options configure the platform layer, then the show runs.
#include <cstdio>
#include <string>

#include "main/demo.h"
#include "main/show_stats.h"
#include "platform/options.h"
#include "platform/platform.h"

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

}  // namespace

int main(int argc, char** argv) {
    int status = parse_options(argc, argv);
    if (status >= 0) return status;
    status = choose_part();
    if (status >= 0) return status;
    status = platform_init();
    if (status >= 0) return status;
    if (g_options.stats) show_stats_install();
    status = demo_main(g_options.data_dir);
    if (g_options.stats) show_stats_print(stderr);
    return platform_finish(status);
}
