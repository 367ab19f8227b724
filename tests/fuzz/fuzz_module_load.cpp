// Fuzzes module loading with its sync scan, and a moment of playback with row detection.
#include <cstdint>
#include <vector>

#include "platform/midas_player.h"

namespace {
void ignore(const midas_event&, void*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    midas_module* m = midas_module_load(data, size);
    if (!m) return 0;
    midas_player player(m, 8000, false);
    std::vector<int16_t> block(2 * 800);
    for (int i = 0; i < 4 && !player.finished(); ++i) player.render(block.data(), 800, ignore, nullptr);
    midas_module_free(m);
    return 0;
}
