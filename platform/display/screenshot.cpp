// Screenshots as PNG through libpng: the screen exactly as the card holds it.
#include "platform/display/screenshot.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/output_file.h"

namespace {

// Component of width bits widened to 8 bits the way a DAC would show it.
unsigned char widen(unsigned v, int bits) {
    return static_cast<unsigned char>(bits >= 8 ? v : (v << (8 - bits)) | (v >> (2 * bits - 8)));
}

void decode_row(const vbe_current_mode& m, const unsigned char* src, unsigned char* rgb) {
    int w = m.width;
    if (m.bits_per_pixel == 32 || m.bits_per_pixel == 24) {
        int step = m.bits_per_pixel / 8;
        for (int x = 0; x < w; ++x, src += step, rgb += 3) {
            rgb[0] = src[2];
            rgb[1] = src[1];
            rgb[2] = src[0];
        }
        return;
    }
    int gbits = m.green_size;
    for (int x = 0; x < w; ++x, src += 2, rgb += 3) {
        unsigned v = src[0] | (src[1] << 8);
        rgb[0] = widen((v >> (5 + gbits)) & 31, 5);
        rgb[1] = widen((v >> 5) & ((1u << gbits) - 1), gbits);
        rgb[2] = widen(v & 31, 5);
    }
}

}  // namespace

void screenshot_decode_rgb(const vbe_current_mode& m, unsigned char* rgb) {
    for (int y = 0; y < m.height; ++y)
        decode_row(m, m.memory + static_cast<size_t>(y) * m.bytes_per_line, rgb + static_cast<size_t>(y) * m.width * 3);
}

namespace {

// The file and the system's reason for its first failed write, for the message.
struct png_sink {
    std::FILE* f;
    int error = 0;
};

void sink_write(png_structp png, png_bytep data, png_size_t n) {
    auto* sink = static_cast<png_sink*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, n, sink->f) != n) {
        sink->error = errno;
        png_error(png, "write error");
    }
}

void sink_flush(png_structp png) {
    auto* sink = static_cast<png_sink*>(png_get_io_ptr(png));
    if (std::fflush(sink->f) != 0) {
        sink->error = errno;
        png_error(png, "write error");
    }
}

// libpng's errors come back through its jump; the message is ours to give.
[[noreturn]] void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}

// False with error set to why (the system's reason when a write failed). The sink
// belongs to the caller: it changes between setjmp and longjmp.
bool encode_png(png_sink& sink, const vbe_current_mode& m, std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<unsigned char> row(static_cast<size_t>(m.width) * 3);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        error = sink.error ? std::strerror(sink.error) : "PNG encoding failed";
        return false;
    }
    png_set_write_fn(png, &sink, sink_write, sink_flush);
    png_set_IHDR(png, info, m.width, m.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < m.height; ++y) {
        decode_row(m, m.memory + static_cast<size_t>(y) * m.bytes_per_line, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

// Written under an exclusive temporary beside the target and renamed over it when
// complete: whoever watches the directory never sees half a PNG.
bool screenshot_write_png(const std::string& path, const vbe_current_mode& m, std::string& error) {
    if (!m.graphics || !m.memory) {
        error = "the screen is in text mode";
        return false;
    }
    std::string tmp;
    int fd = output_create_temp(path, ".part", tmp, error);
    if (fd < 0) return false;
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
        error = std::strerror(errno);
        close(fd);
        unlink(tmp.c_str());
        return false;
    }
    png_sink sink{f};
    const bool encoded = encode_png(sink, m, error);
    const bool closed = std::fclose(f) == 0;
    if (!encoded || !closed) {
        if (encoded) error = std::strerror(errno);
        unlink(tmp.c_str());
        return false;
    }
    return output_commit(tmp, path, error);
}
