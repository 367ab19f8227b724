// Where a picture differs from the one it should be: how many pixels, by how much at
// most, and a picture of the differences for a person to look at.
#pragma once
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

struct picture_diff {
    long pixels = 0;   // pixels with any component different
    int most = 0;      // the largest difference of one component, 0 to 255
};

// got and want: width x height RGB, three bytes a pixel.
inline picture_diff compare_pictures(const std::vector<unsigned char>& got, const std::vector<unsigned char>& want) {
    picture_diff d;
    for (std::size_t i = 0; i + 2 < got.size() && i + 2 < want.size(); i += 3) {
        int most = 0;
        for (std::size_t c = i; c < i + 3; ++c) most = std::max(most, std::abs(got[c] - want[c]));
        d.pixels += most > 0;
        d.most = std::max(d.most, most);
    }
    return d;
}

// Writes the differences as a PNG at path: black where the pixels agree, elsewhere each
// component's difference scaled so that the largest is full bright, and never darker
// than a quarter, so that a difference of one shows too. False when it cannot be written.
inline bool write_difference_picture(const std::string& path, const std::vector<unsigned char>& got,
                                     const std::vector<unsigned char>& want, unsigned width, unsigned height) {
    const int most = std::max(compare_pictures(got, want).most, 1);
    std::vector<unsigned char> out(std::size_t{width} * height * 3, 0);
    for (std::size_t i = 0; i < out.size() && i < got.size() && i < want.size(); ++i)
        if (const int d = std::abs(got[i] - want[i])) out[i] = static_cast<unsigned char>(std::max(64, d * 255 / most));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, out.data(), 0, nullptr) != 0;
}

// "312 of 64000 pixels differ, by at most 7 in a component"
inline std::string describe(const picture_diff& d, unsigned width, unsigned height) {
    return std::to_string(d.pixels) + " of " + std::to_string(static_cast<long>(width) * height) + " pixels differ, by at most " +
           std::to_string(d.most) + " in a component";
}
