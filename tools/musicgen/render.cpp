// Renders a module to a 16-bit stereo WAV file with libopenmpt, played once, without
// dither, so that every render of the same module is the same file.
//   render IN.xm OUT.wav [RATE]
#include <libopenmpt/libopenmpt.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {
// Loads the module into memory, lets libopenmpt render it block by block, then writes the WAV
// header and the samples. The PCM is collected first because the header in front of it carries its
// size. The helpers write integers in the machine's own byte order, which matches WAV on a
// little-endian machine.
void put32(std::ofstream& f, uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); }
void put16(std::ofstream& f, uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); }
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: render IN.xm OUT.wav [RATE]\n");
        return 2;
    }
    const int rate = argc == 4 ? std::atoi(argv[3]) : 48000;
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    openmpt_module* mod = openmpt_module_create_from_memory2(data.data(), data.size(), nullptr, nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr);
    if (!mod) {
        std::fprintf(stderr, "render: cannot load %s\n", argv[1]);
        return 1;
    }
    // With "stop" the read call returns 0 at the end of the song, which is what ends the loop
    // below.
    openmpt_module_ctl_set_text(mod, "play.at_end", "stop");
    openmpt_module_ctl_set_integer(mod, "dither", 0);
    std::vector<int16_t> pcm;
    std::vector<int16_t> chunk(2 * 1024);
    for (;;) {
        const size_t frames = openmpt_module_read_interleaved_stereo(mod, rate, 1024, chunk.data());
        if (frames == 0) break;
        // A frame is a left and a right sample, and the last block may be short, so only 2 *
        // frames values are kept.
        pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + ptrdiff_t(2 * frames));
    }
    openmpt_module_destroy(mod);
    std::ofstream out(argv[2], std::ios::binary);
    const uint32_t bytes = uint32_t(pcm.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size omits its own 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the data
    // chunk's header make 36.
    put32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);
    put16(out, 2);
    put32(out, uint32_t(rate));
    // Bytes per second: 2 channels of 2 bytes, so 48000 Hz gives 192000.
    put32(out, uint32_t(rate) * 4);
    put16(out, 4);
    put16(out, 16);
    out.write("data", 4);
    put32(out, bytes);
    out.write(reinterpret_cast<const char*>(pcm.data()), std::streamsize(bytes));
    return out ? 0 : 1;
}
