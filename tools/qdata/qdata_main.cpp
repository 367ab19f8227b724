// qdata: the data tools for modders. Every fault is a clear message and exit status 1;
// a usage error is status 2.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "contact_sheet.h"
#include "dat_format.h"
#include "manifest_build.h"
#include "picture_convert.h"
#include "png_io.h"
#include "qbxpack/qbx_encoder.h"
#include "res/qbx_stream.h"
#include "scene_check.h"

namespace {

// Runs one qdata command per process. main drops the program name and hands the remaining words to
// run, which matches the command together with its argument count, converts the arguments and
// calls the module that does the work. Failures travel as exceptions to main, which prints them
// and returns 1. This text goes to standard error, with status 2, when no command is given or no
// branch of run matches.
const char* usage =
    "usage: qdata COMMAND ...\n"
    "  pack IN OUT                      pack any file into a .qbx stream\n"
    "  unpack IN.qbx OUT WIDTH HEIGHT   unpack a .qbx picture of WIDTH x HEIGHT bytes\n"
    "  to-png LAYOUT W H IN.raw OUT.png  LAYOUT planar (three planes of W x H, frames and\n"
    "                                   sprites) or plane (one byte per pixel, grey)\n"
    "  from-png LAYOUT W H IN.png OUT.raw  the reverse; the PNG must be W x H\n"
    "  list ARCHIVE.DAT                 the archive's records: name, tag, counts, sizes\n"
    "  build MANIFEST OUT.DAT           an archive from OBJ meshes, PNG images, key tracks\n"
    "  check SCRIPT.OS ARCHIVE.DAT      load a scene with the engine's readers, list objects\n"
    "  contact-sheet DATADIR OUT.png    every picture and scene object on one sheet\n"
    "  effect-sheet TITLE FPS OUT.png SHOT.png...  an effect's screenshots with their\n"
    "                                   figures (tools/effect_sheets.sh makes them all)\n";

// strtol stops at the first character it cannot use, so "12x" fails the test on *end. An empty
// word leaves end at the terminator and needs its own test. A value too big for long comes back
// clamped and fails the range.
int number(const std::string& s, const char* what) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || v < 1 || v > 16384) throw std::runtime_error(std::string(what) + " must be a whole number from 1 to 16384, not \"" + s + "\"");
    return static_cast<int>(v);
}

// Needs at least the command word in a, which main ensures. n counts only the words after it, so
// argument k is a[k].
int run(const std::vector<std::string>& a) {
    const std::string& cmd = a[0];
    const std::size_t n = a.size() - 1;
    if (cmd == "pack" && n == 2) {
        const std::vector<unsigned char> in = read_file(a[1]);
        const std::vector<unsigned char> out = qbx_pack(in.data(), in.size());
        write_file(a[2], out);
        std::printf("%s: %zu bytes packed to %zu\n", a[2].c_str(), in.size(), out.size());
        return 0;
    }
    if (cmd == "unpack" && n == 4) {
        const std::vector<unsigned char> in = read_file(a[1]);
        const std::size_t size = static_cast<std::size_t>(number(a[3], "WIDTH")) * number(a[4], "HEIGHT");
        std::vector<unsigned char> out(size);
        const qbx_result r = qbx_decode(in.data(), in.size(), out.data(), out.size());
        const char* why = nullptr;
        switch (r.status) {
        case qbx_status::ok: break;
        case qbx_status::output_full: why = "it decodes to more bytes than WIDTH x HEIGHT"; break;
        case qbx_status::input_end: why = "the stream ends before its end code"; break;
        case qbx_status::no_last_offset: why = "it repeats an offset before setting one"; break;
        case qbx_status::bad_offset: why = "it copies from before the start of the picture"; break;
        }
        if (why) throw std::runtime_error(a[1] + " is not a valid packed picture: " + why);
        // A stream can end properly and still be short: for 320 x 200, one that gives 63000 bytes
        // passes the switch but is refused here, since 64000 are needed. The output file is
        // written only after both tests.
        if (r.written != size)
            throw std::runtime_error(a[1] + " decodes to " + std::to_string(r.written) + " bytes, not " + std::to_string(size));
        write_file(a[2], out);
        return 0;
    }
    if (cmd == "to-png" && n == 5) {
        const raw_layout layout = parse_layout(a[1]);
        const int w = number(a[2], "W"), h = number(a[3], "H");
        write_png(a[5], raw_to_rgb(layout, w, h, read_file(a[4])));
        return 0;
    }
    if (cmd == "from-png" && n == 5) {
        const raw_layout layout = parse_layout(a[1]);
        const int w = number(a[2], "W"), h = number(a[3], "H");
        const rgb_image img = read_png(a[4]);
        // rgb_to_raw takes its dimensions from the image, so without this test a PNG of another
        // size would give a raw file that does not fit W x H.
        if (img.width != w || img.height != h)
            throw std::runtime_error(a[4] + " is " + std::to_string(img.width) + "x" + std::to_string(img.height) + ", expected " + a[2] + "x" + a[3]);
        write_file(a[5], rgb_to_raw(layout, img));
        return 0;
    }
    if (cmd == "list" && n == 1) {
        std::vector<dat_record> recs;
        std::string error;
        const bool ok = dat_list(read_file(a[1]), recs, error);
        for (const dat_record& r : recs) {
            std::printf("%-12s %-3s ", r.name.c_str(), r.tag.c_str());
            if (r.tag == "TEX" || r.tag == "ENV") std::printf("image %dx%d\n", r.width, r.height);
            else if (r.tag == "RCP" || r.tag == "RCR") std::printf("keys %d of %d slots\n", r.count, r.total_key);
            else std::printf("count %d\n", r.count);
        }
        // Thrown only after the loop, so whatever dat_list put into recs is still listed when it
        // reports a fault.
        if (!ok) throw std::runtime_error(a[1] + ": " + error);
        return 0;
    }
    if (cmd == "build" && n == 2) {
        std::vector<build_note> notes;
        const std::vector<unsigned char> archive = build_archive(a[1], a[2], notes);
        // The archive is written before the notes are printed, so a failed write shows its error
        // alone. Warnings go to standard error and leave the status at 0.
        write_file(a[2], archive);
        for (const build_note& note : notes) {
            if (note.warning) std::fprintf(stderr, "qdata: warning: %s\n", note.text.c_str());
            else std::printf("%s\n", note.text.c_str());
        }
        return 0;
    }
    if (cmd == "check" && n == 2) return check_scene(a[1], a[2]);
    if (cmd == "contact-sheet" && n == 2) {
        make_contact_sheet(a[1], a[2]);
        std::printf("%s written\n", a[2].c_str());
        return 0;
    }
    if (cmd == "effect-sheet" && n >= 4) {
        // The screenshots start at a[4], after TITLE, FPS and OUT.png; n >= 4 ensures there is at
        // least one.
        make_effect_sheet(a[1], std::vector<std::string>(a.begin() + 4, a.end()), number(a[2], "FPS"), a[3]);
        return 0;
    }
    // A known command with the wrong number of arguments also ends here, such as pack with only
    // one.
    std::fputs(usage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qdata: %s\n", e.what());
        return 1;
    }
}
