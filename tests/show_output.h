// What the program prints, as the tests expect it: the show's text on standard output,
// and the --stats report on standard error parsed into frames per effect and cue frames.
#pragma once
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace show {

const char* const effects[] = {"waterfx", "blobsfx",   "logo",  "dune",    "djtunfx",
                               "voxelfx", "facemorph", "zblur", "tunnelfx"};

inline const std::string music_line = "Intialising Music system\n";
inline const std::string loader_banner =
    "                       \n"
    "  ___Quillon_v0.001___ \n"
    " |~~~~~~~~~~~~~~~~~~~~ \n"
    " | --Loader System--   \n"
    " |                     \n";
inline const std::string vesa_line = "qbx demosystem Vesa 2.0 support\n";
// Everything a show prints before its first picture.
inline const std::string start_text = music_line + loader_banner + vesa_line;
inline const std::string notice_640 =
    "Sorry: mode 320x240x 32 or 24 not found!!\n"
    "This may be a Matrox; SLOW emulation enabled\n"
    "(mode 640x480x32 found)\n"
    "Try to use UNIVBE or SDD to speed up!\n";
inline const std::string no_mode_error = "Error: Vesa mode not found!!!\nTry to install UNIVBE or SDD\n";
inline const std::string closing_banner =
    "                       \n"
    " |                     \n"
    " | --End of Show--     \n"
    " |____________________ \n"
    "  ___Quillon_v0.001___ \n";
inline const std::string fatal_header = "-- qbx DemoSystem Error:\n";

struct effect_stats {
    std::string name;
    long frames;
};
struct cue {
    int number;
    long frame;
    std::string effect;
};

// The --stats report of one run.
struct stats {
    std::vector<effect_stats> rows;   // in the order printed (show order), fade-out last
    std::vector<cue> cues;
    long frames(const std::string& name) const {
        for (const auto& r : rows)
            if (r.name == name) return r.frames;
        return -1;
    }
    long total_frames() const {
        long n = 0;
        for (const auto& r : rows) n += r.frames;
        return n;
    }
    // The first presented frame (from 1) of the row called name, or -1.
    long first_frame(const std::string& name) const {
        long n = 1;
        for (const auto& r : rows) {
            if (r.name == name) return n;
            n += r.frames;
        }
        return -1;
    }
};

inline stats parse_stats(const std::string& err) {
    static const std::regex row(R"(^  (\S+) +(\d+) +[\d.]+ +[\d.]+ +\d+$)");
    static const std::regex cue_line(R"(^  cue +(\d+) after frame +(\d+) \( *[\d.]+ s\) in (\S+)$)");
    stats s;
    std::istringstream in(err);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_match(line, m, cue_line))
            s.cues.push_back({std::stoi(m[1]), std::stol(m[2]), m[3]});
        else if (std::regex_match(line, m, row))
            s.rows.push_back({m[1], std::stol(m[2])});
    }
    return s;
}

}  // namespace show
