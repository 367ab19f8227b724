/*
 * Turns key scripts such as 120:Right,300:Space into scripted_key lists and supplies the texts
 * about keys that the options code prints. One table of names serves in both directions:
 * keys_parse_script looks names up in it, while keys_name goes from key to name, so a list written
 * with keys_name can be parsed again. The help table is separate and holds plain text for people.
 * Both tables are constant, so no call depends on an earlier one.
 */
#include "platform/command/keys.h"

#include <cstdlib>

namespace {

struct key_name {
    const char* name;
    player_key key;
};
// The names are unique and hold neither comma nor blank, since a script is cut at commas and
// keys_script_names joins them with blanks; hence Comma and Period are spelled out.
// player_key::other has no row, so a script cannot press it.
constexpr key_name key_names[] = {
    {"Space", player_key::space},    {"P", player_key::p},         {"Right", player_key::right},
    {"PageDown", player_key::page_down}, {"Left", player_key::left}, {"PageUp", player_key::page_up},
    {"Home", player_key::home},      {"F12", player_key::f12},     {"PrintScreen", player_key::print_screen},
    {"M", player_key::m},            {"Plus", player_key::plus},   {"Minus", player_key::minus},
    {"Escape", player_key::escape},  {"S", player_key::s},         {"Q", player_key::q},
    {"9", player_key::nine},         {"0", player_key::zero},      {"F1", player_key::f1},
    {"Up", player_key::up},          {"Down", player_key::down},   {"Comma", player_key::comma},
    {"Period", player_key::period},
};

constexpr key_help help[] = {
    {"Space, P", "pause and resume (picture, music and clock together)"},
    {"Up, Down", "5 seconds forward, back"},
    {". and ,", "one frame forward, back (and pause)"},
    {"Right, Page Down", "the next part"},
    {"Left, Page Up", "the start of this part; twice quickly, the one before"},
    {"Home", "the start of the show"},
    {"S, F12, Print Screen", "save the picture as a PNG (in --out, else in the pictures folder)"},
    {"M", "mute and unmute"},
    {"9, 0 (or -, +)", "softer, louder"},
    {"F, F11, Alt+Enter, double click", "full screen on and off"},
    {"F1", "this list over the picture, on and off"},
    {"Q, Esc, Alt+F4, closing the window", "end the show"},
};

}  // namespace

bool keys_parse_script(const std::string& text, std::vector<scripted_key>& out, std::string& error) {
    out.clear();
    size_t at = 0;
    uint64_t last = 0;
    // With <= an empty text or a trailing comma still yields one empty item, which is refused
    // below for its missing colon.
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = text.substr(at, comma - at);
        const size_t colon = item.find(':');
        char* end = nullptr;
        const unsigned long long poll = colon == std::string::npos ? 0 : std::strtoull(item.c_str(), &end, 10);
        // The number must end right at the colon. In :Space it does, with nothing read, and poll <
        // 1 refuses that.
        if (colon == std::string::npos || end != item.c_str() + colon || poll < 1 || poll > 100000000) {
            error = "'" + item + "' is not POLL:KEY (POLL from 1)";
            return false;
        }
        // Equal polls pass, so several keys can be pressed at one poll.
        if (poll < last) {
            error = "'" + item + "' comes before the key in front of it";
            return false;
        }
        const std::string name = item.substr(colon + 1);
        bool found = false;
        for (const key_name& k : key_names)
            if (name == k.name) {
                out.push_back({poll, k.key});
                found = true;
            }
        if (!found) {
            error = "no key called '" + name + "'";
            return false;
        }
        last = poll;
        at = comma + 1;
    }
    return true;
}

const key_help* keys_help(std::size_t& count) {
    count = sizeof help / sizeof help[0];
    return help;
}

std::string keys_script_names() {
    std::string names;
    for (const key_name& k : key_names) {
        if (!names.empty()) names += ' ';
        names += k.name;
    }
    return names;
}

const char* keys_name(player_key key) {
    for (const key_name& k : key_names)
        if (k.key == key) return k.name;
    return "other";
}
