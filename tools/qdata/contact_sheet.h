// One PNG showing every generated picture, sprite and texture, and each 3D object
// drawn by the engine from a few angles.
#pragma once
#include <string>

void make_contact_sheet(const std::string& data_dir, const std::string& out_png);
