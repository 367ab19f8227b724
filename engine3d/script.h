// Scene script (.OS) reader: binds archive records into named objects and the camera.
#pragma once
#include <string>

#include "engine3d/records.h"

void carica_oggetti_scena(TUNIVERSE* univ);
void get_object_name(const char* objline, char* nome);
int comp_names(const char* s1, const char* s2);   // 0 on a match, -1 otherwise

// Makes sure object index of univ has, now, everything the drawing routines its flags
// choose will read: flags that choose a routine pair at all, a texture and texture
// vertices for every corner for the textured pairs, an environment map for the mapped
// ones. env_from_scene: the scene sets the object's environment flag and binds a map
// of its own before drawing. Otherwise fatal in the script's format, naming the
// object. An index beyond the script's objects is left to the scene to report.
void check_drawn_object(const TUNIVERSE* univ, int index, bool env_from_scene);

// Fatal report: text mode, the header line, then 1 and 2 the loaders' lines, 3 msg as
// plain text; exits with status 1.
[[noreturn]] void qbxerrormsg(int errorno, const char* msg);

// A scene file's fatal error: the file and the cause on stderr, then the block with
// "file : cause" (code 3).
[[noreturn]] void scene_fatal(const char* file, const std::string& cause);
