// The player's keys, and scripts of them (--keys) that let a headless run press them too.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class player_key {
    space, p, right, page_down, left, page_up, home, f12, print_screen, m, plus, minus, escape, other
};

// A scripted key: pressed at the poll-th poll of the key sources (from 1). The show
// polls once per presented frame and once per redraw while paused.
struct scripted_key {
    uint64_t poll;
    player_key key;

    bool operator==(const scripted_key&) const = default;
};
// "120:Right,300:Space"; false with the reason in error.
bool keys_parse_script(const std::string& text, std::vector<scripted_key>& out, std::string& error);
const char* keys_name(player_key key);
