// The Wavefront OBJ importer of `qdata build`: v, vt and f lines make one mesh; what the
// engine cannot use is counted and said, never silently lost.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "dat_format.h"

// How the model's coordinates become whole engine units: multiplied by a factor, or
// scaled so that the vertex farthest from the origin lands at a radius.
struct obj_size {
    enum kind { scale, fit } how = scale;
    double value = 1.0;
};

struct obj_import {
    dat_mesh mesh;
    int radius = 0;                      // farthest vertex from the origin, engine units
    std::string summary;                 // "N triangles, M vertices; ignored: ...; removed: ..."
    std::vector<std::string> warnings;   // each names the file, and the line where there is one
};

// Throws std::runtime_error "file:line: reason" (or "file: reason") on any fault.
obj_import read_obj(const std::string& path, obj_size size);

// Triangles of one polygon, as corner numbers into p, cut by ear clipping in the
// polygon's plane; a convex polygon gives the fan from its first corner. Corners that
// repeat the one before add nothing; a polygon without area gives no triangles. A
// polygon that is not simple or not flat enough throws std::invalid_argument with the
// reason, naming corners from 1.
std::vector<std::array<int, 3>> triangulate_face(const std::vector<std::array<double, 3>>& p);
