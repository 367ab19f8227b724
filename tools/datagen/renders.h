// Pictures rendered by POV-Ray at build time from the scenes in tools/art (one binary
// PPM each, written into the build's art directory before datagen runs).
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

struct render_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The pixels of render `name` (the scene's file name without .pov), RGB interleaved,
// row by row; throws render_error when the render is missing or not `w` x `h`.
std::vector<unsigned char> read_render(const std::string& name, int w, int h);

// The same render laid out as the show reads pictures: three planes, red first; or one
// plane (the red channel, for grey renders).
std::vector<unsigned char> render_planar(const std::string& name, int w, int h);
std::vector<unsigned char> render_plane(const std::string& name, int w, int h);
