// The show's script: start-up, the nine effects, shut-down. Returns the exit status.
#pragma once
#include <string>

int demo_main(const std::string& data_dir);

// The screen mode: sets the first of 320x200x32, 320x200x24 and 640x480x32 the card
// has and the presentation routines that go with it (with the 640x480 notice and key
// wait). False when none exists; the screen is then still in text mode.
bool demo_choose_screen_mode();

// The running order. Part selection starts the show at another index; statistics can
// wrap each run through demo_on_effect.
struct demo_effect {
    const char* name;
    void (*run)();
    int cues_before;           // music cues heard before it starts: its first threshold
    const char* description;   // one line for --part list
};
constexpr int demo_effect_count = 9;
extern const demo_effect demo_effects[demo_effect_count];
extern int demo_first_effect;                              // 0 = the whole show
extern void (*demo_on_effect)(int index, bool starting);   // null = nothing to note

// The index of the effect called name, or -1.
int demo_find_effect(const char* name);
