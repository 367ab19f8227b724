// Fuzzes the raw and packed picture loaders on a file, at the sizes the show reads
// pictures at. Input: one byte choosing the loader and the size, then the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fatal_exit.h"
#include "res/loaders.h"

namespace {

struct picture_size {
    int w, h;
} sizes[] = {
    {320, 600}, {384, 128}, {128, 128}, {256, 256}, {2048, 16}, {16, 16}, {256, 768}, {320, 200},
    {237, 144}, {124, 144}, {224, 144}, {188, 144}, {158, 144}, {116, 144}, {185, 144},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_scratch_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::in_scratch here;
    if (size < 1) return 0;
    constexpr unsigned n = sizeof sizes / sizeof sizes[0];
    const picture_size s = sizes[(data[0] >> 1) % n];
    const bool packed = data[0] & 1;
    std::FILE* f = std::fopen("picture", "wb");
    if (!f) std::abort();
    if (size > 1) std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    std::vector<unsigned char> buf(static_cast<size_t>(s.w) * s.h);
    fuzz::survives([&] {
        if (packed) loadqbx(s.w, s.h, buf.data(), "picture");
        else loadraw(s.w, s.h, buf.data(), "picture");
    });
    return 0;
}
