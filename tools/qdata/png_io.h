// PNG reading and writing through libpng, as 8-bit RGB.
#pragma once
#include <string>
#include <vector>

struct rgb_image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;   // width * height * 3, rows top first
};

// Throw std::runtime_error with a message naming the file on any failure.
void write_png(const std::string& path, const rgb_image& img);
rgb_image read_png(const std::string& path);   // any PNG, converted to 8-bit RGB
