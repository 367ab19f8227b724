// Building a resource archive from a text manifest naming OBJ meshes, PNG images and
// key tracks.
#pragma once
#include <string>
#include <vector>

#include "dat_format.h"

// Wavefront OBJ: v, vt and f lines (polygons are fanned into triangles, v/vt/vn and
// negative indices accepted); coordinates are multiplied by scale and rounded.
dat_mesh read_obj(const std::string& path, double scale);
// Reads the manifest and returns the archive bytes; throws std::runtime_error with
// "file:line: message" on any fault.
std::vector<unsigned char> build_archive(const std::string& manifest_path);
