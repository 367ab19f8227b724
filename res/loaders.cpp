// Raw and packed picture loaders and the loaders' fatal error routine.
#include "res/loaders.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files/data_file.h"

#include "res/qbx_stream.h"
#include "video/vesa.h"

namespace {

std::size_t image_bytes(int xwid, int ywid) {
    if (xwid <= 0 || ywid <= 0) return 0;
    return static_cast<std::size_t>(xwid) * static_cast<std::size_t>(ywid);
}

[[noreturn]] void fail(const char* file, const std::string& why) {
    data_file_complain(file, why);
    qbxerror(1);
}

const char* decode_problem(qbx_status s) {
    switch (s) {
    case qbx_status::output_full: return "unpacks to more than the picture holds";
    case qbx_status::input_end: return "ends before its end code";
    case qbx_status::no_last_offset: return "repeats an offset before any was set";
    case qbx_status::bad_offset: return "copies from before the start of the picture";
    default: return "cannot be unpacked";
    }
}

}  // namespace

void loadraw(int xwid, int ywid, void* buffer, const char* file) {
    const std::size_t want = image_bytes(xwid, ywid);
    std::string why;
    int64_t size = 0;
    // Longer files are read up to the picture's size, as ever; the rest is not looked at.
    std::FILE* f = data_file_open(file, INT64_MAX, &size, why);
    if (!f) fail(file, why);
    // A short file would leave part of the picture black: it is bad data, not a picture.
    if (static_cast<uint64_t>(size) < want) {
        std::fclose(f);
        fail(file, "holds " + std::to_string(size) + " bytes, the " + std::to_string(xwid) + "x" +
                       std::to_string(ywid) + " picture needs " + std::to_string(want));
    }
    const std::size_t got = want > 0 ? std::fread(buffer, 1, want, f) : 0;
    std::fclose(f);
    if (got != want) fail(file, "cannot be read");
}

void loadqbx(int xwid, int ywid, void* buffer, const char* file) {
    const std::size_t want = image_bytes(xwid, ywid);
    std::string why;
    int64_t size = 0;
    // Even a stream of nothing but literals stays under 9/8 of its picture: a file
    // twice as large is not a packed picture of this size.
    std::FILE* f = data_file_open(file, static_cast<int64_t>(2 * want + 4096), &size, why);
    if (!f) fail(file, why);
    // A packed file is shorter than its image: at most the image size is read, as ever.
    std::vector<unsigned char> packed(std::min<uint64_t>(static_cast<uint64_t>(size), want));
    const std::size_t got = packed.empty() ? 0 : std::fread(packed.data(), 1, packed.size(), f);
    std::fclose(f);
    qbx_result r = qbx_decode(packed.data(), got, static_cast<unsigned char*>(buffer), want);
    if (r.status != qbx_status::ok) fail(file, decode_problem(r.status));
    if (r.written != want)
        fail(file, "unpacks to " + std::to_string(r.written) + " bytes, the " + std::to_string(xwid) + "x" +
                       std::to_string(ywid) + " picture needs " + std::to_string(want));
}

void qbxerror(int errorno) {
    biosvbesetmode(3);
    std::printf("-- qbx DemoSystem Error:\n");
    switch (errorno) {
    case 1: std::printf(" * File decompression failed\n"); break;
    case 2: std::printf(" * Vesa mode not found\n"); break;
    default: break;
    }
    std::fflush(stdout);
    std::exit(1);
}
