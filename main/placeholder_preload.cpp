// TEMPORARY: stands in for the preload until it lands; delete this file then.
#include <unistd.h>
#include <cstdio>

#include "main/preload.h"
#include "platform/options.h"

void preload() {
    (void)!chdir(g_options.data_dir.c_str());
    std::printf("Intialising Music system\n");
    std::printf("                       \n");
    std::printf("  ___Quillon_v0.001___ \n");
    std::printf(" |~~~~~~~~~~~~~~~~~~~~ \n");
    std::printf(" | --Loader System--   \n");
    std::printf(" |                     \n");
    std::fflush(stdout);
}
