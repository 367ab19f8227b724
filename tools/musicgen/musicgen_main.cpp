// Writes the show's music module and its planned cue table.
//   musicgen OUT.xm CUES.txt
#include <cstdio>
#include <exception>
#include <fstream>

#include "tools/musicgen/composition.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: musicgen OUT.xm CUES.txt\n");
        return 2;
    }
    try {
        const composition::Song song = composition::compose();
        const std::vector<uint8_t> bytes = xm::write(song.module);
        std::ofstream xm_file(argv[1], std::ios::binary);
        xm_file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::ofstream cues(argv[2]);
        cues << "# cue row seconds (one row = " << composition::speed << " ticks at " << composition::bpm
             << " BPM)\n";
        for (size_t i = 0; i < song.cue_rows.size(); ++i)
            cues << i + 1 << ' ' << song.cue_rows[i] << ' '
                 << double(song.cue_rows[i]) * composition::speed * 2.5 / composition::bpm << '\n';
        if (!xm_file || !cues) {
            std::fprintf(stderr, "musicgen: cannot write the output files\n");
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "musicgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
