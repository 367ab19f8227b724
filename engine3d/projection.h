// Key frames, the bounding-sphere visibility test and the per-frame projection.
#pragma once
#include <vector>

#include "engine3d/records.h"

void draw_object(TOBJECT* obj, TCAMERA camera);
void convert_vertex3d_to_vertex2d(TOBJECT* obj, TCAMERA camera);
// Its instruction-set paths, baseline ("plain") first, the best one this CPU runs the
// default; select is false (and changes nothing) for a path this CPU cannot run.
std::vector<const char*> convert_vertex3d_to_vertex2d_paths();
bool convert_vertex3d_to_vertex2d_path_select(const char* name);
const char* convert_vertex3d_to_vertex2d_path_current();
void set_obj_current_key(TOBJECT* obj);
void set_camera_current_key(TCAMERA* camera);
int oggetto_visibile(TOBJECT* obj, TCAMERA camera);
