// Raw pictures to RGB and back, and whole-file reading and writing.
#include "picture_convert.h"

#include <cstdio>
#include <stdexcept>

#include "tools/common/whole_file.h"

// Turns raw pictures into interleaved RGB and back, and moves whole files between disk and byte
// vectors. The layout parsed here decides both the size raw_size expects and how the two
// conversions index their bytes, so all three must agree on it. Faults are thrown as
// std::runtime_error, and no state is kept between calls.
raw_layout parse_layout(const std::string& s) {
    if (s == "planar" || s == "sprite") return raw_layout::planar;
    if (s == "plane") return raw_layout::plane;
    throw std::runtime_error("unknown layout \"" + s + "\" (use planar, sprite or plane)");
}

std::size_t raw_size(raw_layout layout, int width, int height) {
    return static_cast<std::size_t>(width) * height * (layout == raw_layout::planar ? 3 : 1);
}

rgb_image raw_to_rgb(raw_layout layout, int width, int height, const std::vector<unsigned char>& raw) {
    const std::size_t n = static_cast<std::size_t>(width) * height;
    if (raw.size() != raw_size(layout, width, height))
        throw std::runtime_error("raw data holds " + std::to_string(raw.size()) + " bytes, a " + std::to_string(width) + "x" +
                                 std::to_string(height) + (layout == raw_layout::planar ? " planar picture needs " : " plane needs ") +
                                 std::to_string(raw_size(layout, width, height)));
    rgb_image img{width, height, std::vector<unsigned char>(3 * n)};
    // Planar bytes of one pixel lie a whole plane apart: in a 2x1 picture (n = 2) the green of
    // pixel 1 goes from raw[3] to rgb[4].
    for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) img.rgb[3 * i + c] = layout == raw_layout::planar ? raw[c * n + i] : raw[i];
    return img;
}

std::vector<unsigned char> rgb_to_raw(raw_layout layout, const rgb_image& img) {
    const std::size_t n = static_cast<std::size_t>(img.width) * img.height;
    std::vector<unsigned char> raw(raw_size(layout, img.width, img.height));
    for (std::size_t i = 0; i < n; ++i) {
        if (layout == raw_layout::planar) {
            for (int c = 0; c < 3; ++c) raw[c * n + i] = img.rgb[3 * i + c];
        } else {
            // Adding 1 before the division rounds to the nearest value: a sum of 5 gives 2, a sum
            // of 4 gives 1. Equal channels come out unchanged, so a plane survives the trip
            // through RGB.
            raw[i] = static_cast<unsigned char>((img.rgb[3 * i] + img.rgb[3 * i + 1] + img.rgb[3 * i + 2] + 1) / 3);
        }
    }
    return raw;
}

std::vector<unsigned char> read_file(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) throw std::runtime_error("cannot open " + path);
    std::vector<unsigned char> data;
    unsigned char buf[65536];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + got);
    // fread returns 0 both at the end and on an error, so the stream is asked which it was before
    // fclose ends it.
    const bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad) throw std::runtime_error("cannot read " + path);
    return data;
}

void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::string error;
    if (!write_whole_file(path, bytes.data(), bytes.size(), error)) throw std::runtime_error(error);
}
