// libpng's simplified API does the format work; this only adapts it to rgb_image.
#include "png_io.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

void write_png(const std::string& path, const rgb_image& img) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(img.width);
    png.height = static_cast<png_uint_32>(img.height);
    png.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&png, path.c_str(), 0, img.rgb.data(), 0, nullptr))
        throw std::runtime_error("cannot write " + path + ": " + png.message);
}

rgb_image read_png(const std::string& path) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        throw std::runtime_error("cannot read " + path + ": " + png.message);
    if (png.width > 16384 || png.height > 16384) {
        png_image_free(&png);
        throw std::runtime_error(path + ": image larger than 16384 pixels on a side");
    }
    png.format = PNG_FORMAT_RGB;
    rgb_image img;
    img.width = static_cast<int>(png.width);
    img.height = static_cast<int>(png.height);
    img.rgb.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, img.rgb.data(), 0, nullptr)) {
        png_image_free(&png);
        throw std::runtime_error("cannot decode " + path + ": " + png.message);
    }
    return img;
}
