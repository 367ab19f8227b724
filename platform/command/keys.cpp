#include "platform/command/keys.h"

#include <cstdlib>

namespace {

struct key_name {
    const char* name;
    player_key key;
};
constexpr key_name key_names[] = {
    {"Space", player_key::space},    {"P", player_key::p},         {"Right", player_key::right},
    {"PageDown", player_key::page_down}, {"Left", player_key::left}, {"PageUp", player_key::page_up},
    {"Home", player_key::home},      {"F12", player_key::f12},     {"PrintScreen", player_key::print_screen},
    {"M", player_key::m},            {"Plus", player_key::plus},   {"Minus", player_key::minus},
    {"Escape", player_key::escape},
};

}  // namespace

bool keys_parse_script(const std::string& text, std::vector<scripted_key>& out, std::string& error) {
    out.clear();
    size_t at = 0;
    uint64_t last = 0;
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = text.substr(at, comma - at);
        const size_t colon = item.find(':');
        char* end = nullptr;
        const unsigned long long poll = colon == std::string::npos ? 0 : std::strtoull(item.c_str(), &end, 10);
        if (colon == std::string::npos || end != item.c_str() + colon || poll < 1 || poll > 100000000) {
            error = "'" + item + "' is not POLL:KEY (POLL from 1)";
            return false;
        }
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

const char* keys_name(player_key key) {
    for (const key_name& k : key_names)
        if (k.key == key) return k.name;
    return "other";
}
