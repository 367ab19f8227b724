// qbxpack: packs a file into the .qbx stream, or unpacks one to a known size.
//   qbxpack pack FILE OUT
//   qbxpack unpack FILE OUT SIZE
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "res/qbx_stream.h"
#include "tools/common/whole_file.h"
#include "tools/qbxpack/qbx_encoder.h"

namespace {

// Packs or unpacks a whole file in memory. main loads the input through read_file before it looks
// at the command word, hands the bytes to qbx_pack or qbx_decode, and stores the result through
// write_file. The exit status is 0 on success, 1 when reading, decoding or writing fails, and 2
// for wrong usage.
bool read_file(const char* name, std::vector<unsigned char>& out) {
    std::ifstream f(name, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

// Prints the reason itself, so main only has to return 1.
bool write_file(const char* name, const unsigned char* data, std::size_t size) {
    std::string error;
    if (write_whole_file(name, data, size, error)) return true;
    std::fprintf(stderr, "qbxpack: %s\n", error.c_str());
    return false;
}

const char* status_text(qbx_status s) {
    switch (s) {
    case qbx_status::ok: return "ok";
    case qbx_status::output_full: return "stream writes past the given size";
    case qbx_status::input_end: return "stream ends before its end code";
    case qbx_status::no_last_offset: return "repeat pair before any offset was set";
    case qbx_status::bad_offset: return "copy from before the start of the output";
    }
    return "?";
}

int usage() {
    std::fputs("usage: qbxpack pack FILE OUT\n       qbxpack unpack FILE OUT SIZE\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Guarantees the command and both file names; each command then checks its exact argument
    // count.
    if (argc < 4) return usage();
    std::vector<unsigned char> in;
    if (!read_file(argv[2], in)) {
        std::fprintf(stderr, "qbxpack: cannot read %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    if (!std::strcmp(argv[1], "pack") && argc == 4) {
        std::vector<unsigned char> packed = qbx_pack(in.data(), in.size());
        if (!write_file(argv[3], packed.data(), packed.size())) return 1;
        std::printf("%s: %zu -> %zu bytes\n", argv[2], in.size(), packed.size());
        return 0;
    }
    if (!std::strcmp(argv[1], "unpack") && argc == 5) {
        char* end = nullptr;
        unsigned long long size = std::strtoull(argv[4], &end, 10);
        // Rejects text without digits, trailing characters as in 12k, and sizes above 1 GiB before
        // anything is allocated. An input of -1 wraps to a huge value and fails the same bound.
        if (end == argv[4] || *end != '\0' || size > (1ull << 30)) return usage();
        // Allocated in full beforehand, because the decoder gets a fixed capacity and reports
        // output_full instead of growing it.
        std::vector<unsigned char> out(static_cast<std::size_t>(size));
        qbx_result r = qbx_decode(in.data(), in.size(), out.data(), out.size());
        if (r.status != qbx_status::ok) {
            std::fprintf(stderr, "qbxpack: %s: %s (after %zu bytes)\n", argv[2], status_text(r.status), r.written);
            return 1;
        }
        // A stream that ends early with a proper end code is only noted, and just the decoded
        // bytes are written.
        if (r.written != out.size())
            std::fprintf(stderr, "qbxpack: %s: note: %zu of %llu bytes decoded\n", argv[2], r.written, size);
        if (!write_file(argv[3], out.data(), r.written)) return 1;
        return 0;
    }
    return usage();
}
