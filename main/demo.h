// The show's script: start-up, the nine effects, shut-down. Returns the exit status.
#pragma once

int demo_main();

// The running order. Part selection starts the show at another index; statistics can
// wrap each run through demo_on_effect.
struct demo_effect {
    const char* name;
    void (*run)();
};
constexpr int demo_effect_count = 9;
extern const demo_effect demo_effects[demo_effect_count];
extern int demo_first_effect;                              // 0 = the whole show
extern void (*demo_on_effect)(int index, bool starting);   // null = nothing to note
