// Bad data through the whole program: each row spoils one data file of a copy of the
// show's data in one way and expects the reader's fatal block on stdout, the file and
// the cause on stderr, and status 1; never a crash, a hang or a show of garbage.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "program_run.h"
#include "temp_dir.h"
#include "xm_fixture.h"
#include "show_output.h"

namespace fs = std::filesystem;

namespace {

const std::string banner = show::music_line + show::loader_banner;
const std::string& header = show::fatal_header;
const std::string decompression = header + " * File decompression failed\n";

void write(const fs::path& p, const std::string& bytes) {
    fs::remove_all(p);
    std::ofstream(p, std::ios::binary) << bytes;
}
void make_dir(const fs::path& p) {
    fs::remove_all(p);
    fs::create_directories(p);
}
void make_fifo(const fs::path& p) {
    fs::remove_all(p);
    ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
}
void truncate_to(const fs::path& p, uintmax_t size) { fs::resize_file(p, size); }
// Replaces the first occurrence of from in a text file.
void edit(const fs::path& p, const std::string& from, const std::string& to) {
    std::string s = slurp(p);
    const size_t at = s.find(from);
    ASSERT_NE(at, std::string::npos) << from << " not in " << p;
    write(p, s.replace(at, from.size(), to));
}

struct bad_case {
    const char* what;
    std::function<void(const fs::path& data, const fs::path& config)> spoil;
    std::string out;   // stdout after the banner (the banner is left out when the block comes before it)
    std::string err;   // the start of stderr's first line; {data} stands for the data directory
    bool before_banner = false;
};

class BadData : public testing::Test {
protected:
    temp_dir run{"quillon-bad-data"};
    const fs::path dir = run.path;
};

TEST_F(BadData, EveryReaderStopsWithItsBlockTheFileAndTheCause) {
    const bad_case cases[] = {
        // Pictures.
        {"raw missing", [](auto& d, auto&) { fs::remove(d / "foglie.raw"); }, decompression,
         "quillon: {data}/foglie.raw: No such file or directory"},
        {"raw short", [](auto& d, auto&) { truncate_to(d / "sfondo.raw", 1000); }, decompression,
         "quillon: {data}/sfondo.raw: holds 1000 bytes, the 320x600 picture needs 192000"},
        {"raw empty", [](auto& d, auto&) { truncate_to(d / "font.raw", 0); }, decompression,
         "quillon: {data}/font.raw: holds 0 bytes, the 2048x16 picture needs 32768"},
        {"raw directory", [](auto& d, auto&) { make_dir(d / "plasti.raw"); }, decompression,
         "quillon: {data}/plasti.raw: is a directory"},
        {"raw FIFO", [](auto& d, auto&) { make_fifo(d / "grid.raw"); }, decompression,
         "quillon: {data}/grid.raw: is not a regular file"},
        {"raw endless device", [](auto& d, auto&) { fs::remove(d / "cmap.raw"); fs::create_symlink("/dev/zero", d / "cmap.raw"); },
         decompression, "quillon: {data}/cmap.raw: is not a regular file"},
        {"qbx directory", [](auto& d, auto&) { make_dir(d / "emap.qbx"); }, decompression,
         "quillon: {data}/emap.qbx: is a directory"},
        {"qbx cut short",
         [](auto& d, auto&) { truncate_to(d / "tunnel.qbx", fs::file_size(d / "tunnel.qbx") / 2); }, decompression,
         "quillon: {data}/tunnel.qbx: ends before its end code"},
        {"qbx sparse 100 GB", [](auto& d, auto&) { truncate_to(d / "emap.qbx", 100ull << 30); }, decompression,
         "quillon: {data}/emap.qbx: is larger than 36864 bytes"},
        // Music and sound set-up (header-only blocks, before the banner).
        {"module missing", [](auto& d, auto&) { fs::remove(d / "quillon.xm"); }, header,
         "quillon: {data}/quillon.xm: No such file or directory", true},
        {"module directory", [](auto& d, auto&) { make_dir(d / "quillon.xm"); }, header,
         "quillon: {data}/quillon.xm: is a directory", true},
        {"module FIFO", [](auto& d, auto&) { make_fifo(d / "quillon.xm"); }, header,
         "quillon: {data}/quillon.xm: is not a regular file", true},
        {"module garbled", [](auto& d, auto&) { write(d / "quillon.xm", "not a module at all"); }, header,
         "quillon: {data}/quillon.xm: is not a module that can be played", true},
        {"module of hours", [](auto& d, auto&) {
             xm_song song;   // 256 orders of 16 rows at speed 31 and 32 bpm: 2 h 45 min
             song.speed = 31;
             song.bpm = 32;
             song.orders.assign(256, 0);
             const std::vector<unsigned char> xm = xm_write(song);
             write(d / "quillon.xm", std::string(xm.begin(), xm.end()));
         },
         header, "quillon: {data}/quillon.xm: its song lasts 2:45:20, far longer than a show can be (at most 20:00)", true},
        {"sound set-up a directory", [](auto&, auto& c) { make_dir(c / "quillon" / "sound.conf"); }, header,
         "quillon: {config}/quillon/sound.conf: is a directory", true},
        // Scene archives and scripts.
        {"archive directory", [](auto& d, auto&) { make_dir(d / "BARCA.DAT"); }, header + "BARCA.DAT : is a directory",
         "quillon: {data}/BARCA.DAT: is a directory"},
        {"archive FIFO", [](auto& d, auto&) { make_fifo(d / "FACE.DAT"); }, header + "FACE.DAT : is not a regular file",
         "quillon: {data}/FACE.DAT: is not a regular file"},
        {"archive sparse 3 GB", [](auto& d, auto&) { truncate_to(d / "BARCA.DAT", 3ull << 30); },
         header + "BARCA.DAT : is larger than 67108864 bytes", "quillon: {data}/BARCA.DAT: is larger than 67108864 bytes"},
        {"archive missing", [](auto& d, auto&) { fs::remove(d / "LOGO.DAT"); },
         header + "LOGO.OS : FileName LOGO.RPT\n not in LOGO.DAT", "quillon: {data}/LOGO.OS: FileName LOGO.RPT not in LOGO.DAT"},
        {"archive cut short", [](auto& d, auto&) { truncate_to(d / "FACE.DAT", 1000); },
         header + "FACE.DAT : Record FACE0.RPT is cut short", "quillon: {data}/FACE.DAT: Record FACE0.RPT is cut short"},
        // One changed flag or resource line, and the object would be drawn with
        // routines that read what it does not have.
        {"boat mapped instead of textured", [](auto& d, auto&) { edit(d / "BARCA.OS", "*TEXTURE", "*ENVMAP"); },
         header + "BARCA.OS : Object BARCA is environment-mapped without an ENV from BARCA.DAT",
         "quillon: {data}/BARCA.OS: Object BARCA is environment-mapped without an ENV from BARCA.DAT"},
        {"logo with gouraud", [](auto& d, auto&) { edit(d / "LOGO.OS", "*ENVMAP", "*ENVMAP\n*GOURAUD"); },
         header + "LOGO.OS : Object LOGO has render flags that choose no drawing routine",
         "quillon: {data}/LOGO.OS: Object LOGO has render flags that choose no drawing routine"},
        {"logo textured without its texture", [](auto& d, auto&) { edit(d / "LOGO.OS", "LOGO.TEX\n", ""); },
         header + "LOGO.OS : Object LOGO is textured without a TEX from LOGO.DAT",
         "quillon: {data}/LOGO.OS: Object LOGO is textured without a TEX from LOGO.DAT"},
        {"faces mapped", [](auto& d, auto&) { edit(d / "FACE.OS", "OBJECT HEAD\n", "OBJECT HEAD\n*ENVMAP\n"); },
         header + "FACE.OS : Object HEAD has render flags that choose no drawing routine",
         "quillon: {data}/FACE.OS: Object HEAD has render flags that choose no drawing routine"},
        {"script missing", [](auto& d, auto&) { fs::remove(d / "LOGO.OS"); }, header + "LOGO.OS : File Not Found !",
         "quillon: {data}/LOGO.OS: File Not Found !"},
        {"script directory", [](auto& d, auto&) { make_dir(d / "BARCA.OS"); }, header + "BARCA.OS : is a directory",
         "quillon: {data}/BARCA.OS: is a directory"},
        {"script FIFO", [](auto& d, auto&) { make_fifo(d / "FACE.OS"); }, header + "FACE.OS : is not a regular file",
         "quillon: {data}/FACE.OS: is not a regular file"},
        {"script empty", [](auto& d, auto&) { write(d / "FACE.OS", ""); }, header + "FACE.OS : No OBJECT in the script",
         "quillon: {data}/FACE.OS: No OBJECT in the script"},
        {"script garbled", [](auto& d, auto&) { write(d / "BARCA.OS", std::string("\x01\xfe garbage\n\x7f", 12)); },
         header + "BARCA.OS : No OBJECT in the script",
         "quillon: {data}/BARCA.OS: No OBJECT in the script"},
        // The faces the morph reads, checked at the preload rather than two minutes in.
        {"face without vertices", [](auto& d, auto&) { edit(d / "FACE.OS", "OBJECT FACE3\nFACE3.RPT\nFACE.RTR\nFACE.RVX\nFACE.RTX\nFACE.TEX\n*TEXTURE\n*GOURAUD\nEND", "OBJECT FACE3\nEND"); },
         header + "FACE.OS : Object FACE3 has no vertices to morph",
         "quillon: {data}/FACE.OS: Object FACE3 has no vertices to morph"},
        {"faces too few", [](auto& d, auto&) { const std::string s = slurp(d / "FACE.OS"); write(d / "FACE.OS", s.substr(0, s.rfind("OBJECT"))); },
         header + "FACE.OS : The morph needs 9 objects, the script has 8",
         "quillon: {data}/FACE.OS: The morph needs 9 objects, the script has 8"},
        // The zoom blur's picture, read when the effect starts, checked at the preload.
        {"zoom picture short", [](auto& d, auto&) { truncate_to(d / "black.raw", 100); }, decompression,
         "quillon: {data}/black.raw: holds 100 bytes, the 320x600 picture needs 192000"},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.what);
        run.clear();
        fs::create_directories(dir / "config");
        fs::copy(QUILLON_DATA_DIR, dir / "data", fs::copy_options::recursive);
        c.spoil(dir / "data", dir / "config");
        const program_output r = run_program(dir, "--headless --nosound --data data",
                                             "XDG_CONFIG_HOME=" + shell_quote((dir / "config").string()));
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, c.before_banner ? show::music_line + c.out : banner + c.out);
        std::string err = c.err;
        for (auto [key, value] : {std::pair{"{data}", (dir / "data").string()}, {"{config}", (dir / "config").string()}})
            if (const size_t at = err.find(key); at != std::string::npos) err.replace(at, std::string(key).size(), value);
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')).substr(0, err.size()), err) << r.err;
    }
}

// The data directory itself: missing, or a file.
TEST_F(BadData, DataDirectoryThatIsNotOneSaysSo) {
    std::ofstream(dir / "afile") << "x";
    for (const char* name : {"missing", "afile"}) {
        SCOPED_TRACE(name);
        const program_output r = run_program(dir, std::string("--headless --nosound --data ") + name);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, show::music_line + header);
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')).rfind(std::string("quillon: cannot enter the data directory ") + name + ": ", 0), 0u) << r.err;
    }
}

// A module without the show's twelve cues (any third-party one) used to keep the show
// in its part for ever, with --wav growing without bound: it is named at load, and the
// show ends when the music does, with status 1.
TEST_F(BadData, ModuleWithTooFewCuesEndsTheShowWithTheMusic) {
    fs::copy(QUILLON_DATA_DIR, dir / "data", fs::copy_options::recursive);
    xm_song song;   // one pattern of 16 rows at speed 6, 125 bpm: 1.92 s
    song.patterns[0].at(0, 0).effect = xm_effect_w;
    song.patterns[0].at(0, 0).param = 0x99;
    song.patterns[0].at(8, 1).effect = xm_effect_w;
    song.patterns[0].at(8, 1).param = 0x99;
    const std::vector<unsigned char> xm = xm_write(song);
    std::ofstream(dir / "data" / "quillon.xm", std::ios::binary).write(reinterpret_cast<const char*>(xm.data()),
                                                                        static_cast<std::streamsize>(xm.size()));
    const program_output r = run_program(dir, "--headless --nosound --fps 70 --data data --wav take.wav");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner + "qbx demosystem Vesa 2.0 support\n");
    EXPECT_EQ(r.err,
              "quillon: quillon.xm holds 2 of the 12 cues (W99) the show needs; the show ends with the music\n"
              "quillon: the music has ended while the show waits for its cue 3 of 12; the show ends here\n");
    // The recording ends with the music: 1.92 s, and half a second more for its last
    // syncs to come through.
    const uintmax_t data_bytes = fs::file_size(dir / "take.wav") - 44;
    EXPECT_GE(data_bytes, 92160u * 4);
    EXPECT_LE(data_bytes, (92160u + 48000 * 36 / 70 + 1) * 4);
}

}  // namespace
