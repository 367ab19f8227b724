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
// (1 when an object cannot be drawn or exceeds the data model's limits).
int check_scene(const std::string& script_path, const std::string& archive_path);
