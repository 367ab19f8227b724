// Fuzzes module loading with its sync scan, the search for each of the show's cues that
// --part uses, the seek to it and a moment of playback with row detection from there.
#include <cstdint>
#include <vector>

#include "fatal_exit.h"
#include "platform/sound/midas_player.h"

namespace {
void ignore(const midas_event&, void*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    midas_module* m = midas_module_load(data, size);
    if (!m) return 0;
    std::vector<int16_t> block(2 * 800);
    {
        midas_player player(m, 8000, false);
        for (int i = 0; i < 4 && !player.finished(); ++i) player.render(block.data(), 800, ignore, nullptr);
        for (int cue = 1; cue <= 12; ++cue) {
            int order = 0, row = 0, on_row = 0;
            if (!midas_find_sync(m, 153, cue, order, row, on_row)) break;
            player.seek(order, row, 153, on_row);
            player.render(block.data(), 800, ignore, nullptr);
        }
    }
    midas_module_free(m);
    return 0;
}
