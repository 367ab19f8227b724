// Fuzzes the packed-stream decoder on arbitrary bytes (it must stop safely), and the
// packer on the same bytes as data (the round trip must give them back).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "res/qbx_stream.h"
#include "tools/qbxpack/qbx_encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks an output size, so both full-buffer and end-code paths run.
    const std::size_t cap = size ? (std::size_t{data[0]} << 6) : 0;
    std::vector<unsigned char> out(cap);
    qbx_result r = qbx_decode(data, size, out.data(), out.size());
    if (r.written > cap) std::abort();

    if (size <= 4096) {
        std::vector<unsigned char> packed = qbx_pack(data, size);
        std::vector<unsigned char> back(size);
        qbx_result rt = qbx_decode(packed.data(), packed.size(), back.data(), back.size());
        if (rt.status != qbx_status::ok || rt.written != size || (size && std::memcmp(back.data(), data, size)))
            std::abort();
    }
    return 0;
}
