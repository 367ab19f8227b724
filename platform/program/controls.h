// The player's controls while the show runs: pause, jumps between parts, screenshots,
// and the window title that names the part. Keys come from a key source: the window,
// or a script of keys at given polls (--keys) that lets a headless run press them too.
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
};
// "120:Right,300:Space"; false with the reason in error.
bool controls_parse_script(const std::string& text, std::vector<scripted_key>& out, std::string& error);
const char* controls_key_name(player_key key);

// The driver reports each part as it starts (index from 0 of count parts).
void controls_part_started(int index, int count, const char* name);

// The part playing: its name, index and the part count; index -1 before the first.
const char* controls_part(int& index, int& count);

void controls_press(player_key key);   // a key source saw this key go down
// What the keys pressed so far ask of the next presentation: a part to jump to (-1 for
// none), a screenshot; and whether the show is paused.
void controls_pending(int& jump, bool& screenshot, bool& pause);
// After each presentation: runs the script, takes screenshots, pauses, and jumps. A
// jump starts the program again at the part (the state --part gives) and never returns.
void controls_after_present();
// Starts the program again at part index (-1: where the command line starts it), with
// the scripted keys not yet pressed.
[[noreturn]] void controls_restart(int index);

// SIGINT and SIGTERM end the show through the quit handlers with 130 and 143.
void controls_catch_signals();
void controls_check_signals();   // called wherever the program waits or presents

// Where an F12 screenshot goes: dir/quillon-DATE-TIME[-N].png, never over a file that
// exists. Returns the path written, or "" with the reason in error.
std::string controls_save_screenshot(const std::string& dir, std::string& error);
