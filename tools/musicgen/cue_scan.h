// Finds the sync commands (effect W) of a module as libopenmpt plays it, in song
// order, with the time at which each row starts.
#pragma once

#include <libopenmpt/libopenmpt.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace cue_scan {

// Walks every order, row and channel of a loaded module, collects the W effects, then fills in
// their times in a second pass. A pattern used by several orders is listed once for each. The
// caller keeps ownership of the module, which is left at its start.
struct Sync {
    int order, row, channel, value;
    double seconds;
};

inline std::vector<Sync> syncs(openmpt_module* mod) {
    std::vector<Sync> out;
    const int orders = openmpt_module_get_num_orders(mod);
    const int channels = openmpt_module_get_num_channels(mod);
    for (int o = 0; o < orders; ++o) {
        const int pattern = openmpt_module_get_order_pattern(mod, o);
        const int rows = openmpt_module_get_pattern_num_rows(mod, pattern);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < channels; ++c) {
                const char* letter = openmpt_module_format_pattern_row_channel_command(
                    mod, pattern, r, c, OPENMPT_MODULE_COMMAND_EFFECT);
                const bool is_sync = letter && std::string(letter) == "W";
                // The string belongs to the caller and must be freed for non-matching cells too.
                openmpt_free_string(letter);
                if (!is_sync) continue;
                const int value = openmpt_module_get_pattern_row_channel_command(mod, pattern, r, c,
                                                                                 OPENMPT_MODULE_COMMAND_PARAMETER);
                out.push_back({o, r, c, value, 0.0});
            }
        }
    }
    // Seeking returns the time reached but moves the play position, hence the rewind below before
    // anyone renders.
    for (Sync& s : out) s.seconds = openmpt_module_set_position_order_row(mod, s.order, s.row);
    openmpt_module_set_position_seconds(mod, 0.0);
    return out;
}

}  // namespace cue_scan
