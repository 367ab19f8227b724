// Writes the show's music module and its planned cue table.
//   musicgen OUT.xm CUES.txt
#include <cstdio>
#include <exception>
#include <sstream>
#include <string>

#include "tools/common/whole_file.h"
#include "tools/musicgen/composition.h"

// Composes the song, serialises its module and formats the cue table before touching the disk, so
// an exception while composing leaves both output files as they were. Returns 2 for wrong usage
// and 1 for a failure.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: musicgen OUT.xm CUES.txt\n");
        return 2;
    }
    try {
        const composition::Song song = composition::compose();
        const std::vector<uint8_t> bytes = xm::write(song.module);
        std::ostringstream cues;
        cues << "# cue row seconds (one row = " << composition::speed << " ticks at " << composition::bpm
             << " BPM)\n";
        // A tick lasts 2.5 / BPM seconds, so at speed 6 and 125 BPM row 64 falls at 64 * 6 * 2.5 /
        // 125 = 7.68 s. Cues are numbered from 1.
        for (size_t i = 0; i < song.cue_rows.size(); ++i)
            cues << i + 1 << ' ' << song.cue_rows[i] << ' '
                 << double(song.cue_rows[i]) * composition::speed * 2.5 / composition::bpm << '\n';
        const std::string cue_text = cues.str();
        std::string error;
        if (!write_whole_file(argv[1], bytes.data(), bytes.size(), error) ||
            !write_whole_file(argv[2], cue_text.data(), cue_text.size(), error)) {
            std::fprintf(stderr, "musicgen: %s\n", error.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "musicgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
