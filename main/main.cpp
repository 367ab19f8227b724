// Entry point: our own options configure the platform layer, then the show runs.
#include "main/demo.h"
#include "platform/options.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    int status = parse_options(argc, argv);
    if (status >= 0) return status;
    status = platform_init();
    if (status >= 0) return status;
    return demo_main();
}
