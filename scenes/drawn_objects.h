// The object each 3D scene draws, and whether the scene paints that object's
// environment map itself, so that the loading (and `qdata check`) can make sure the
// object has everything its drawing routines read before the show starts.
#pragma once

struct scene_drawn_object {
    const char* script;    // the scene's script, as the preload names it
    int object;            // index of the object the scene draws
    bool paints_env_map;   // the scene binds an environment map of its own
};

inline constexpr scene_drawn_object scene_drawn_objects[] = {
    {"BARCA.OS", 0, false},
    {"LOGO.OS", 0, true},    // the plasma corner of the screen, bound by logo_setup
    {"FACE.OS", 8, false},   // the head shown; faces 0..7 only lend their vertices
};
