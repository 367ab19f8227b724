// Loading a scene with the engine's own readers, for `qdata check` and the contact sheet.
#pragma once
#include <string>

#include "engine3d/records.h"

// Loads archive and script (both in one directory, names of at most 11 characters)
// into univ exactly as the show does. A fault in the data ends the program with the
// engine's own fatal message and status 1.
void load_scene(TUNIVERSE* univ, const std::string& script_path, const std::string& archive_path);
// What the engine's render selection makes of an object's flags.
const char* render_type_name(const TOBJECT& obj);
// Prints the objects in order with their flags and resources; returns the exit status
// (1 when an object cannot be drawn or exceeds the data model's limits). A fault the
// show would stop on is thrown as std::runtime_error with the engine's message on one
// line, and a hint where the usual cause is known.
int check_scene(const std::string& script_path, const std::string& archive_path);

// The largest object radius the camera of the show's scene an archive is for (by its
// file name: BARCA.DAT, LOGO.DAT, FACE.DAT, any case) draws, or any camera for another
// name: nearer the camera than 500 units or deeper than the depth keys hold (about
// 26,750 units) goes wrong.
struct scene_reach {
    const char* camera;   // "the boat scene's camera"
    int max_radius;
    int shipped_radius;   // of the show's own model, roughly; 0 for any camera
};
const scene_reach& scene_reach_of(const std::string& archive_path);
// "larger than the boat scene's camera can draw (at most 9100; the shipped model's is about 2460)"
std::string too_large(const scene_reach& reach);
