// The player's keys, and scripts of them (--keys) that let a headless run press them too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class player_key {
    space, p, right, page_down, left, page_up, home, f12, print_screen, m, plus, minus, escape,
    s, q, nine, zero, f1, up, down, comma, period, other
};

// The keys as --help and the help over the picture (F1) list them.
struct key_help {
    const char* keys;
    const char* what;
};
const key_help* keys_help(std::size_t& count);
// The names --keys knows, space-separated.
std::string keys_script_names();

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
