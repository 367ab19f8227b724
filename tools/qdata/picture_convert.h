// Conversions between the show's raw layouts and RGB pictures.
#pragma once
#include <string>
#include <vector>

#include "png_io.h"

// planar: three planes of width x height (red, green, blue), the layout of frames and
// sprites; plane: one byte per pixel, shown as grey.
enum class raw_layout { planar, plane };

raw_layout parse_layout(const std::string& s);   // throws on anything else
std::size_t raw_size(raw_layout layout, int width, int height);
rgb_image raw_to_rgb(raw_layout layout, int width, int height, const std::vector<unsigned char>& raw);
// A plane takes the mean of the three channels, so a tinted picture converts sensibly.
std::vector<unsigned char> rgb_to_raw(raw_layout layout, const rgb_image& img);

std::vector<unsigned char> read_file(const std::string& path);   // throws naming the file
void write_file(const std::string& path, const std::vector<unsigned char>& bytes);
