// The player's controls while the show runs: pause, jumps between parts, screenshots,
// and the window title that names the part. Keys come from a key source: the window,
// or a script of keys at given polls (--keys) that lets a headless run press them too.
#pragma once
#include <string>

#include "platform/command/keys.h"

// The driver reports each part as it starts (index from 0 of count parts).
void controls_part_started(int index, int count, const char* name);

// A copy of the run has become the player in a new window: its title names the part.
void controls_player_started();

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

// Where an F12 screenshot goes: dir/quillon-DATE-TIME[-N].png, never over a file that
// exists. Returns the path written, or "" with the reason in error.
std::string controls_save_screenshot(const std::string& dir, std::string& error);
