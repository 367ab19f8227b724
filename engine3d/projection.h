// Key frames, the bounding-sphere visibility test and the per-frame projection.
#pragma once
#include "engine3d/records.h"

void draw_object(TOBJECT* obj, TCAMERA camera);
void convert_vertex3d_to_vertex2d(TOBJECT* obj, TCAMERA camera);
void set_obj_current_key(TOBJECT* obj);
void set_camera_current_key(TCAMERA* camera);
int oggetto_visibile(TOBJECT* obj, TCAMERA camera);
