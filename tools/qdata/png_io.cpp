// libpng's simplified API does the format work; this only adapts it to rgb_image.
#include "png_io.h"

#include <png.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "tools/common/whole_file.h"

// Encodes an rgb_image as a PNG file and decodes one back, with tightly packed rows in both
// directions. Each function zeroes a png_image and sets its version before libpng sees it, and
// turns a failure into a std::runtime_error.
void write_png(const std::string& path, const rgb_image& img) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(img.width);
    png.height = static_cast<png_uint_32>(img.height);
    png.format = PNG_FORMAT_RGB;
    // Made in memory, then written whole.
    png_alloc_size_t size = 0;
    // Without a buffer this call only works out the size needed; the second one encodes and sets
    // size to the bytes used.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, img.rgb.data(), 0, nullptr))
        throw std::runtime_error("cannot encode " + path + ": " + png.message);
    std::vector<unsigned char> bytes(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, img.rgb.data(), 0, nullptr))
        throw std::runtime_error("cannot encode " + path + ": " + png.message);
    std::string error;
    if (!write_whole_file(path, bytes.data(), size, error)) throw std::runtime_error(error);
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
    // Set before PNG_IMAGE_SIZE, which derives the byte count from the format: three per pixel
    // here.
    png.format = PNG_FORMAT_RGB;
    rgb_image img;
    img.width = static_cast<int>(png.width);
    img.height = static_cast<int>(png.height);
    img.rgb.resize(PNG_IMAGE_SIZE(png));
    // With no background given, libpng blends transparent pixels onto the buffer, which resize
    // filled with zeros, so they come out black.
    if (!png_image_finish_read(&png, nullptr, img.rgb.data(), 0, nullptr)) {
        png_image_free(&png);
        throw std::runtime_error("cannot decode " + path + ": " + png.message);
    }
    return img;
}
