// Raw and packed picture loaders and the loaders' fatal error routine.
#include "res/loaders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "res/qbx_stream.h"
#include "video/vesa.h"

namespace {

std::size_t image_bytes(int xwid, int ywid) {
    if (xwid <= 0 || ywid <= 0) return 0;
    return static_cast<std::size_t>(xwid) * static_cast<std::size_t>(ywid);
}

}  // namespace

void loadraw(int xwid, int ywid, void* buffer, const char* file) {
    FILE* f = std::fopen(file, "rb");
    if (!f) qbxerror(1);
    // A short file leaves the rest of the buffer as it was.
    if (image_bytes(xwid, ywid) > 0) (void)std::fread(buffer, static_cast<std::size_t>(xwid), static_cast<std::size_t>(ywid), f);
    std::fclose(f);
}

void loadqbx(int xwid, int ywid, void* buffer, const char* file) {
    FILE* f = std::fopen(file, "rb");
    if (!f) qbxerror(1);
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    std::rewind(f);
    const std::size_t want = image_bytes(xwid, ywid);
    std::vector<unsigned char> packed(length > 0 ? static_cast<std::size_t>(length) : 0);
    // A packed file is shorter than its image, so asking for at most the image size
    // reads it whole; only the bytes actually read are decoded.
    std::size_t got = std::fread(packed.data(), 1, std::min(packed.size(), want), f);
    std::fclose(f);
    qbx_result r = qbx_decode(packed.data(), got, static_cast<unsigned char*>(buffer), want);
    if (r.status != qbx_status::ok) qbxerror(1);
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
