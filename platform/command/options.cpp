/*
 * Fills g_options from the settings file and then from the command line, and can write the current
 * state back as arguments for a restarted run. One table drives this: a row holds an option's
 * name, its help, what a restart does with it and the function that reads its value into
 * g_options. parse_options comes first, because options_restart_args builds on the arguments and
 * the start frame it leaves there. Where these functions return an int, -1 means go on, while 0 or
 * 2 is the status to end with.
 */
#include "platform/command/options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

options g_options;

namespace {

// The help's end: the keys are the player's, not options, listed from their own table.
std::string keys_help_text() {
    std::string text = "\nKeys:\n";
    std::size_t count = 0;
    const key_help* keys = keys_help(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The descriptions line up behind two blanks and 25 columns for the keys. The 20
        // characters of 'S, F12, Print Screen' get 5 blanks; an entry longer than 24 stands on a
        // line of its own, with 27 blanks before the text below it.
        const std::string entry = keys[i].keys;
        text += "  " + entry + (entry.size() > 24 ? "\n" + std::string(27, ' ') : std::string(25 - entry.size(), ' ')) +
                keys[i].what + "\n";
    }
    // The names, wrapped at 88 columns as the rest.
    std::string line = "Names for --keys:";
    std::istringstream names(keys_script_names());
    for (std::string name; names >> name;) {
        if (line.size() + 1 + name.size() > 88) {
            text += line + "\n";
            line = name;
        } else {
            line += " " + name;
        }
    }
    return text + line + "\n";
}

// Digits, with a minus in front at most: strtol would also take leading blanks and a
// plus, and ' 3' is not a number.
bool plain_number(const char* s) { return s && ((*s >= '0' && *s <= '9') || (*s == '-' && s[1] >= '0' && s[1] <= '9')); }

// Reads a whole number from -1000000 to 1000000 and writes out only on success. The text must be
// used up, so 35x fails; a number too large for strtol comes back as its limit and fails the range
// test. In base 16 a letter may come first, as in a0, which plain_number alone would refuse.
bool parse_int(const char* s, int base, int& out) {
    if (!plain_number(s) && !(base == 16 && s && std::isxdigit(static_cast<unsigned char>(*s)))) return false;
    char* end = nullptr;
    long v = std::strtol(s, &end, base);
    if (end == s || *end != '\0' || v < -1000000 || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

// Appends to out, and the items before a bad one stay in it. An empty item between two commas is
// refused by plain_number, but getline gives none after a trailing comma, so '1,700,' reads as 1
// and 700. An empty text has no items and fails at the end.
bool parse_frame_list(const std::string& s, std::vector<long>& out) {
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, ',')) {
        char* end = nullptr;
        long v = std::strtol(item.c_str(), &end, 10);
        if (!plain_number(item.c_str()) || *end != '\0' || v < 1) return false;
        out.push_back(v);
    }
    return !out.empty();
}

// A usage error's text: what is wrong, then what was given when that helps.
option_read bad(std::string& error, const std::string& what, const char* given) {
    error = given ? what + ": " + given : what;
    return option_read::bad;
}

// A switch: sets its field.
template <bool options::*field, bool to>
option_read set(const char*, std::string&) {
    // Field and value are template arguments, so each pairing becomes a plain function that fits
    // the table's last column, and opposite switches share this body. When both are given, the
    // later one wins.
    g_options.*field = to;
    return option_read::ok;
}

// A file or directory name: anything but nothing.
bool named(const char* v) { return v && *v; }

// Declared ahead because the table names it, while its body prints the help built from that same
// table.
option_read print_help(const char*, std::string&);

// In order, a row holds the name, a placeholder for the value (null for a switch), a heading
// printed before the row, a label that replaces name and value in the help, the help text (null
// hides the row), a sample value, what a restart does with the option, and the reader. The
// placeholder decides whether the next argument is consumed, so a reader that uses v needs one.
// The help follows the table's order.
const option_row rows[] = {
    {"--fullscreen", nullptr, "Screen:", "--fullscreen, --window", "start full screen (desktop resolution) or in a window",
     nullptr, option_restart::said_anew,
     set<&options::fullscreen, true>},
    {"--window", nullptr, nullptr, nullptr, nullptr, nullptr, option_restart::said_anew,
     set<&options::fullscreen, false>},
    {"--aspect", "crt|square", nullptr, nullptr, "320x200 stretched to 4:3 as on a CRT (default) or square pixels",
     "square", option_restart::kept,
     [](const char* v, std::string& error) {
         // v is null when the option is the last argument, so that is tested before strcmp.
         // Whatever follows the option counts as its value: in '--aspect --mute' the second word
         // is refused as a shape.
         if (!v) return bad(error, "--aspect needs crt or square", nullptr);
         if (!std::strcmp(v, "crt")) g_options.aspect = aspect_mode::crt;
         else if (!std::strcmp(v, "square")) g_options.aspect = aspect_mode::square;
         else return bad(error, "--aspect needs crt or square", v);
         return option_read::ok;
     }},
    {"--scale", "sharp|integer|smooth", nullptr, nullptr,
     "nearest-neighbour (default), whole multiples only, or filtered", "integer", option_restart::kept,
     [](const char* v, std::string& error) {
         if (!v) return bad(error, "--scale needs sharp, integer or smooth", nullptr);
         if (!std::strcmp(v, "sharp")) g_options.scale = scale_mode::sharp;
         else if (!std::strcmp(v, "integer")) g_options.scale = scale_mode::integer;
         else if (!std::strcmp(v, "smooth")) g_options.scale = scale_mode::smooth;
         else return bad(error, "--scale needs sharp, integer or smooth", v);
         return option_read::ok;
     }},
    {"--fps", "N", nullptr, nullptr, "presented frames per second (default 70; 0 = unpaced)", "35",
     option_restart::kept,
     [](const char* v, std::string& error) {
         if (!v || !parse_int(v, 10, g_options.fps) || g_options.fps < 0 || g_options.fps > 1000)
             return bad(error, "--fps needs a number from 0 to 1000", v);
         return option_read::ok;
     }},
    {"--display-hz", "HZ", nullptr, nullptr,
     "the display's refresh rate when the driver does not say\n"
     "(with vsync); headless, a virtual display at that rate",
     "59.94", option_restart::kept,
     [](const char* v, std::string& error) {
         char* end = nullptr;
         const double hz = v ? std::strtod(v, &end) : 0;
         // strtod also reads nan, for which both comparisons are false. The negated range refuses
         // it, where hz < 1 || hz > 1000 would let it pass.
         if (!v || end == v || *end != '\0' || !(hz >= 1 && hz <= 1000))
             return bad(error, "--display-hz needs a rate from 1 to 1000", v);
         // Kept in thousandths of a hertz and rounded: 59.94 becomes 59940.
         g_options.display_mhz = std::lround(hz * 1000);
         return option_read::ok;
     }},
    {"--data", "DIR", "Show:", nullptr,
     "read the data files from DIR only; without it the first of\n"
     "$QUILLON_DATA, ./data, the data next to the program and the\n"
     "installed data that holds quillon.xm",
     "/tmp/show data", option_restart::said_anew,
     [](const char* v, std::string& error) {
         if (!named(v)) return bad(error, "--data needs a directory", nullptr);
         g_options.data_dir = v;
         g_options.data_given = true;
         return option_read::ok;
     }},
    // Where to start is said anew by every restart: the part, the frame, or as given.
    {"--part", "NAME|list", nullptr, nullptr, "start at the named effect; list prints the names", "zblur",
     option_restart::said_anew,
     [](const char* v, std::string& error) {
         if (!named(v)) return bad(error, "--part needs an effect name ('--part list' names them)", nullptr);
         g_options.part = v;
         return option_read::ok;
     }},
    {"--start", "TIME", nullptr, nullptr,
     "start at that moment: seconds (75.5) or minutes and seconds\n"
     "(1:15.5); the picture is the one a whole run shows there,\n"
     "the music plays on from there",
     "1:15.5", option_restart::said_anew,
     [](const char* v, std::string& error) {
         if (!v || !options_parse_time(v, g_options.start_ms))
             return bad(error, "--start needs a time: seconds (75.5) or minutes and seconds (1:15.5)", v);
         // Only the time is stored here, as --fps may still follow; parse_options turns it into a
         // frame once the arguments are read. Until then the frame goes back to the first.
         g_options.start_frame = 1;
         return option_read::ok;
     }},
    {"--start-frame", "N", nullptr, nullptr, "start at the show's N-th frame (from 1, as --shots counts)", "700",
     option_restart::said_anew,
     [](const char* v, std::string& error) {
         char* end = nullptr;
         const long long n = plain_number(v) ? std::strtoll(v, &end, 10) : 0;
         // end is still null when v is missing or does not start like a number, so it is tested
         // before it is read through. A number too large for strtoll comes back as the largest
         // long long and fails the upper limit.
         if (!end || *end != '\0' || n < 1 || n > 100000000)
             return bad(error, "--start-frame needs a frame number from 1", v);
         g_options.start_frame = static_cast<uint64_t>(n);
         g_options.start_ms = -1;
         return option_read::ok;
     }},
    {"--length", "TIME", nullptr, nullptr, "stop after that much of the show (also for --video, --wav)", "10",
     option_restart::kept,
     [](const char* v, std::string& error) {
         // parse_options takes only a length above 0 as a limit, so 0 would silently play on. A
         // time below a millisecond, such as 0.0004, is cut to 0 and refused as well.
         if (!v || !options_parse_time(v, g_options.length_ms) || g_options.length_ms == 0)
             return bad(error, "--length needs a time above 0: seconds (10) or minutes and seconds (1:30)", v);
         return option_read::ok;
     }},
    {"--nosound", nullptr, nullptr, nullptr, "play the music on the clock without sound output", nullptr,
     option_restart::kept, set<&options::nosound, true>},
    // The dialogue was answered already when a restart comes.
    {"--setup", nullptr, nullptr, nullptr, "choose the sound output interactively first", nullptr,
     option_restart::dropped, set<&options::setup, true>},
    {"--audio-device", "NAME", nullptr, nullptr, "play on this output (as --setup lists them, or default)",
     "default", option_restart::kept,
     [](const char* v, std::string& error) {
         if (!named(v)) return bad(error, "--audio-device needs an output name (--setup lists them)", nullptr);
         g_options.audio_device = v;
         return option_read::ok;
     }},
    {"--volume", "N", nullptr, nullptr, "start at volume N, from 0 to 100 (default 100)", "40",
     option_restart::said_anew,
     [](const char* v, std::string& error) {
         if (!v || !parse_int(v, 10, g_options.volume) || g_options.volume < 0 || g_options.volume > 100)
             return bad(error, "--volume needs a number from 0 to 100", v);
         return option_read::ok;
     }},
    {"--mute", nullptr, nullptr, nullptr, "start muted (M unmutes)", nullptr, option_restart::said_anew,
     set<&options::mute, true>},
    {"--no-osd", nullptr, nullptr, "--no-osd, --osd",
     "without or with notes (pause, volume, screenshots, jumps)\nand the key help over the picture", nullptr,
     option_restart::kept, set<&options::osd, false>},
    {"--osd", nullptr, nullptr, nullptr, nullptr, nullptr, option_restart::kept, set<&options::osd, true>},
    {"--headless", nullptr, "Capture:", nullptr, "no window; a virtual clock advances 1/fps per frame", nullptr,
     option_restart::kept, set<&options::headless, true>},
    // Kept by a restart that counts frames from the show's start (a seek, the start
    // itself); a jump to a part counts from the part, so its shot N is another frame.
    {"--shots", "N,N,...", nullptr, nullptr, "write those presented frames as PNG files", "1,700,5000",
     option_restart::said_anew,
     [](const char* v, std::string& error) {
         if (!v || !parse_frame_list(v, g_options.shots))
             return bad(error, "--shots needs frame numbers from 1, comma-separated", v);
         return option_read::ok;
     }},
    {"--out", "DIR", nullptr, nullptr, "where screenshots go (default .)", "shots", option_restart::kept,
     [](const char* v, std::string& error) {
         if (!named(v)) return bad(error, "--out needs a directory", nullptr);
         g_options.out_dir = v;
         g_options.out_given = true;
         return option_read::ok;
     }},
    {"--wav", "FILE", nullptr, nullptr, "write the music as heard to a WAV file", "music.wav", option_restart::kept,
     [](const char* v, std::string& error) {
         if (!named(v)) return bad(error, "--wav needs a file name", nullptr);
         g_options.wav = v;
         return option_read::ok;
     }},
    {"--video", "FILE", nullptr, nullptr, "record the show with its music through ffmpeg", "show.mp4",
     option_restart::kept,
     [](const char* v, std::string& error) {
         if (!named(v)) return bad(error, "--video needs a file name", nullptr);
         g_options.video = v;
         return option_read::ok;
     }},
    {"--overwrite", nullptr, nullptr, nullptr, "let --wav and --video replace a file that exists", nullptr,
     option_restart::kept, set<&options::overwrite, true>},
    {"--video-quality", "CRF", nullptr, nullptr, "the video's H.264 quality: 0 lossless .. 51 smallest (default 12)",
     "0", option_restart::kept,
     [](const char* v, std::string& error) {
         if (!v || !parse_int(v, 10, g_options.video_quality) || g_options.video_quality < 0 ||
             g_options.video_quality > 51)
             return bad(error, "--video-quality needs a CRF from 0 (lossless) to 51 (smallest)", v);
         return option_read::ok;
     }},
    {"--video-size", "WxH", nullptr, nullptr,
     "the video's frame: 1600x1200 (default, 5x6 per pixel), 1280x960,\n"
     "960x720, or 320x200 for the screen's own pixels, lossless",
     "960x720", option_restart::kept,
     [](const char* v, std::string& error) {
         static const int sizes[][2] = {{1600, 1200}, {1280, 960}, {960, 720}, {320, 200}};
         for (const auto& size : sizes)
             if (v && std::to_string(size[0]) + "x" + std::to_string(size[1]) == v) {
                 g_options.video_width = size[0];
                 g_options.video_height = size[1];
                 return option_read::ok;
             }
         return bad(error, "--video-size needs 1600x1200, 1280x960, 960x720 or 320x200", v);
     }},
    {"--stats", nullptr, nullptr, nullptr, "print frames and frame times per effect at the end", nullptr,
     option_restart::kept, set<&options::stats, true>},
    {"--loop", nullptr, nullptr, nullptr,
     "play the show (or the clip --start and --length give)\nagain and again until Esc", nullptr,
     option_restart::kept,
     set<&options::loop, true>},
    // The keys still to come are said anew, counted from the restart.
    {"--keys", "POLL:KEY,...", nullptr, nullptr,
     "press keys by script: at the POLL-th key poll (one per\n"
     "presented frame, one per redraw while paused), e.g.\n"
     "700:Right,900:Space,960:Space; names as below",
     "5:Space,9:M", option_restart::said_anew,
     [](const char* v, std::string& error) {
         // why names the item at fault and is put behind the general text, as in: --keys needs
         // POLL:KEY,...: no key called 'Foo'.
         std::string why;
         if (!v || !keys_parse_script(v, g_options.keys, why))
             return bad(error, "--keys needs POLL:KEY,...", v ? why.c_str() : nullptr);
         return option_read::ok;
     }},
    {"--vbe-modes", "LIST", "Virtual display card (to try the mode fallbacks):", nullptr,
     "modes WxHxBPP, comma-separated; suffix :nolfb for no linear\n"
     "frame buffer, 320x200x16 is 5-6-5 and 320x200x15 is 5-5-5",
     "320x200x24,640x480x32:nolfb", option_restart::kept,
     [](const char* v, std::string& error) {
         if (!v) return bad(error, "--vbe-modes needs a list", nullptr);
         g_options.vbe_modes = v;
         return option_read::ok;
     }},
    {"--vbe-version", "HEX", nullptr, nullptr, "VBE version the card reports (default 0200)", "0102",
     option_restart::kept,
     [](const char* v, std::string& error) {
         if (!v || !parse_int(v, 16, g_options.vbe_version) || g_options.vbe_version < 0 ||
             g_options.vbe_version > 0xFFFF)
             return bad(error, "--vbe-version needs a hexadecimal number", v);
         return option_read::ok;
     }},
    {"--version", nullptr, nullptr, nullptr, "the version", nullptr, option_restart::kept,
     [](const char*, std::string&) {
         std::printf("quillon %s\n", QUILLON_VERSION);
         // done makes parse_options return 0 at once: arguments after this one are not looked at,
         // while a mistake before it, or in the settings file, is reported instead.
         return option_read::done;
     }},
    {"--help", nullptr, nullptr, nullptr, "this text", nullptr, option_restart::kept, print_help},
    {"-h", nullptr, nullptr, nullptr, nullptr, nullptr, option_restart::kept, print_help},
    // Internal: a seek or a jump made while paused; the run started again holds its first frame.
    {"--paused", nullptr, nullptr, nullptr, nullptr, nullptr, option_restart::said_anew,
     set<&options::start_paused, true>},
    // Internal: a jump started the program again at this part.
    {"--jump", "INDEX", nullptr, nullptr, nullptr, "3", option_restart::said_anew,
     [](const char* v, std::string& error) {
         if (!v || !parse_int(v, 10, g_options.jump) || g_options.jump < 0)
             return bad(error, "--jump needs a part number", v);
         return option_read::ok;
     }},
};

// The option column is 24 wide; a longer entry has its help on the lines below it.
std::string help_text() {
    std::string text = "Usage: quillon [options]\nPlays the Quillon show: nine effects in step with its music.\n\n";
    const std::string indent(27, ' ');
    for (const option_row& r : rows) {
        if (r.section) text += std::string(r.section) + "\n";
        if (!r.help) continue;
        // The label wins, so the row of --fullscreen can speak for --window too, whose own row has
        // no help and is skipped.
        std::string entry = r.label ? r.label : r.value ? std::string(r.name) + " " + r.value : r.name;
        std::string line = "  " + entry;
        const char* help = r.help;
        // '--scale sharp|integer|smooth' has 28 characters and takes a line of its own, whereas
        // '--fps N' has 7 and gets 18 blanks before its help.
        if (entry.size() > 24) {
            text += line + "\n";
            line = indent;
        } else {
            line += std::string(25 - entry.size(), ' ');
        }
        // Cuts the help at its newlines: the first piece completes the line begun above, the later
        // ones go below it at the indent.
        for (;;) {
            const char* nl = std::strchr(help, '\n');
            text += line + std::string(help, nl ? nl : help + std::strlen(help)) + "\n";
            if (!nl) break;
            help = nl + 1;
            line = indent;
        }
    }
    return text + keys_help_text();
}

option_read print_help(const char*, std::string&) {
    std::fputs(help_text().c_str(), stdout);
    return option_read::done;
}

// Compares whole names, so short forms and --fps=35 find nothing. The result points into the
// constant table and stays valid.
const option_row* find_row(const std::string& name) {
    for (const option_row& r : rows)
        if (name == r.name) return &r;
    return nullptr;
}

int usage_error(const std::string& what) {
    std::fprintf(stderr, "quillon: %s\nTry 'quillon --help'.\n", what.c_str());
    return 2;
}

}  // namespace

std::span<const option_row> options_table() { return rows; }

// Builds the arguments for starting the program again in its present state. Options marked kept
// are copied from the command line with their values; the others are dropped and, where they still
// matter, written afresh from the parameters or g_options. A negative index means no jump, and a
// start_frame of 0 means no seek. After 'quillon --fps 35 --volume 40', with the volume now at 70,
// the new line has --fps 35 from the old one and --volume 70 from the parameter.
std::vector<std::string> options_restart_args(int index, bool fullscreen, int volume, bool mute,
                                              const std::vector<scripted_key>& keys, uint64_t start_frame,
                                              bool paused) {
    std::vector<std::string> out{g_options.args.empty() ? std::string("quillon") : g_options.args[0]};
    for (size_t i = 1; i < g_options.args.size(); ++i) {
        const std::string& a = g_options.args[i];
        const option_row* r = find_row(a);
        const bool kept = !r || r->restart == option_restart::kept;
        if (kept) out.push_back(a);
        // The value goes with its option. Without this step the 1:15.5 of a dropped --start would
        // be looked up as an option itself, not be found, and be copied alone.
        if (r && r->value && i + 1 < g_options.args.size()) {
            ++i;
            if (kept) out.push_back(g_options.args[i]);
        }
    }
    // The directory found (or given) by this run, whatever the next one would find from
    // where the executable is by then.
    if (!g_options.data_dir.empty()) {
        std::error_code ec;
        const std::filesystem::path dir = std::filesystem::absolute(g_options.data_dir, ec);
        out.push_back("--data");
        out.push_back(ec ? g_options.data_dir : dir.lexically_normal().string());
    }
    // Said in both cases, because the new run reads the settings file again and that may hold the
    // other choice. The volume is said for the same reason.
    out.push_back(fullscreen ? "--fullscreen" : "--window");
    out.push_back("--volume");
    out.push_back(std::to_string(volume));
    if (mute) out.push_back("--mute");
    if (index >= 0) {
        out.push_back("--jump");
        out.push_back(std::to_string(index));
    }
    // A seek starts at its frame (of the part run with a part); a jump at its part; else
    // where this run started.
    bool from_show_start = index < 0;
    // A seek wins over the place where this run began. Frame 1 needs no argument, and a jump
    // without a seek must not take over the old start frame. A --start time is covered too, since
    // parse_options has turned it into start_frame.
    if (start_frame > 0 || (index < 0 && g_options.start_frame > 1)) {
        out.push_back("--start-frame");
        out.push_back(std::to_string(start_frame > 0 ? start_frame : g_options.start_frame));
        from_show_start = true;
    } else if (!g_options.part.empty()) {
        out.push_back("--part");
        out.push_back(g_options.part);
        from_show_start = false;
    }
    if (from_show_start && !g_options.shots.empty()) {
        std::string list;
        for (long n : g_options.shots) {
            if (!list.empty()) list += ',';
            list += std::to_string(n);
        }
        out.push_back("--shots");
        out.push_back(list);
    }
    if (paused) out.push_back("--paused");
    // keys_parse_script refuses an empty list, so without keys the option is left out. It also
    // refuses polls that go down from one key to the next, so the caller must pass them in order.
    if (!keys.empty()) {
        std::string list;
        for (const scripted_key& k : keys) {
            if (!list.empty()) list += ',';
            list += std::to_string(k.poll);
            list += ':';
            list += keys_name(k.key);
        }
        out.push_back("--keys");
        out.push_back(list);
    }
    return out;
}

// Reads seconds, minutes:seconds or hours:minutes:seconds into milliseconds and leaves ms alone on
// failure. For 1:15.5 the fields are 1 and 15, 1 * 60 + 15 gives 75 seconds, and the fraction adds
// 500, so ms is 75500. The first field may be 60 or more: 90 and 75:00 are accepted, 1:75 is not.
// The whole seconds may not pass 36000, which is ten hours.
bool options_parse_time(const char* text, long& ms) {
    // Up to three fields joined by ':', the last with an optional fraction.
    long fields[3] = {0, 0, 0};
    int count = 0;
    const char* p = text;
    long fraction_ms = 0;
    for (;;) {
        // A field must start with a digit, which refuses signs, blanks and empty fields. The test
        // of count stops a fourth field before it is written past the array.
        if (*p < '0' || *p > '9' || count == 3) return false;
        long v = 0;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + (*p++ - '0');
            // Checked at each digit, so a long run of digits cannot overflow v.
            if (v > 100000) return false;
        }
        fields[count++] = v;
        if (*p == ':') {
            ++p;
            continue;
        }
        if (*p == '.') {
            ++p;
            if (*p < '0' || *p > '9') return false;
            // The digits count 100, 10 and 1 ms. From the fourth on the scale is 0, so .1239 gives
            // 123 and is not rounded.
            for (long scale = 100; *p >= '0' && *p <= '9'; scale /= 10) fraction_ms += (*p++ - '0') * scale;
        }
        break;
    }
    if (*p != '\0') return false;
    // After the first field, minutes and seconds stay below 60.
    for (int i = 1; i < count; ++i)
        if (fields[i] >= 60) return false;
    long seconds = 0;
    for (int i = 0; i < count; ++i) seconds = seconds * 60 + fields[i];
    if (seconds > 36000) return false;
    ms = seconds * 1000 + fraction_ms;
    return true;
}

// What the settings file may hold: how the user likes to watch, not what one run does.
constexpr const char* config_names[] = {"--fullscreen", "--window", "--scale", "--aspect", "--volume",
                                        "--osd", "--no-osd", "--audio-device"};

// A relative or empty XDG_CONFIG_HOME is passed over in favour of HOME. When neither can be used
// the result is empty, and parse_options then reads no settings file.
std::string options_config_path() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/quillon/quillon.conf";
    const char* home = std::getenv("HOME");
    if (home && home[0]) return std::string(home) + "/.config/quillon/quillon.conf";
    return {};
}

// Reads NAME = VALUE lines through the same rows as the command line, so values are checked alike
// in both places. Returns -1 to go on, also when there is no file, or 2 after a message. Lines
// before a faulty one have already changed g_options.
int options_read_config(const std::string& path) {
    // A directory opens as an empty stream: it would be no settings without a word; a
    // FIFO would wait for a writer before the show could start.
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) return -1;   // no file: nothing set
    if (fs::is_directory(status)) return usage_error(path + ": is a directory, not a settings file");
    // With ec set the type is not known, so the open below is left to fail and report the reason.
    if (!ec && !fs::is_regular_file(status)) return usage_error(path + ": is not a regular file");
    // Cleared so that an older error is not given as the reason when the open fails without
    // setting errno.
    errno = 0;
    std::ifstream in(path);
    if (!in) return usage_error(path + ": cannot be read: " + (errno ? std::strerror(errno) : "open failed"));
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // NAME or NAME = VALUE, the name as on the command line with or without its dashes.
        const auto trim = [](std::string t) {
            const size_t a = t.find_first_not_of(" \t\r"), b = t.find_last_not_of(" \t\r");
            return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
        };
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        // Without = this is npos, and substr then takes the whole line as the name. The cut is at
        // the first =, so a value may hold others. A # counts only at the start of a line: 'volume
        // = 40 # low' gives the value '40 # low', which parse_int refuses.
        const size_t eq = line.find('=');
        std::string name = trim(line.substr(0, eq));
        const bool has_value = eq != std::string::npos;
        const std::string value = has_value ? trim(line.substr(eq + 1)) : std::string();
        if (name.rfind("--", 0) != 0) name = "--" + name;
        const auto at = [&](const std::string& what) {
            return usage_error(path + ":" + std::to_string(number) + ": " + what);
        };
        const option_row* r = find_row(name);
        bool allowed = false;
        for (const char* n : config_names) allowed = allowed || name == n;
        // The name has its two dashes by now, so substr(2) is valid even for a line such as '= 5'.
        if (!r || !allowed) return at("not a setting of this file: " + name.substr(2));
        if (r->value && !has_value) return at(name.substr(2) + " needs a value: " + name.substr(2) + " = " + r->value);
        if (!r->value && has_value) return at(name.substr(2) + " takes no value");
        std::string error;
        if (r->read(r->value ? value.c_str() : nullptr, error) != option_read::ok) return at(error);
    }
    return -1;
}

// The readers write g_options as they go, so a later argument overrules an earlier one, and the
// command line overrules the settings file. Checks of options against each other wait until after
// the loop, when their order on the line no longer matters.
int parse_options(int argc, char** argv) {
    g_options.args.assign(argv, argv + argc);
    // The settings file first: the command line says the last word.
    const std::string config = options_config_path();
    if (!config.empty()) {
        const int status = options_read_config(config);
        if (status >= 0) return status;
    }
    // Noted apart, because the readers of --start and --start-frame reset each other's field, and
    // g_options would no longer show that both were given.
    bool start_given = false, start_frame_given = false;
    for (int i = 1; i < argc; ++i) {
        const option_row* r = find_row(argv[i]);
        if (!r) return usage_error(std::string("unknown option: ") + argv[i]);
        start_given |= !std::strcmp(r->name, "--start");
        start_frame_given |= !std::strcmp(r->name, "--start-frame");
        const char* v = nullptr;
        if (r->value && i + 1 < argc) v = argv[++i];
        std::string error;
        switch (r->read(v, error)) {
        case option_read::ok: break;
        case option_read::done: return 0;
        case option_read::bad: return usage_error(error);
        }
    }
    if (g_options.loop && (!g_options.video.empty() || !g_options.wav.empty()))
        return usage_error("--loop plays the show again and again; a recording cannot");
    if (start_given && start_frame_given)
        return usage_error("--start and --start-frame both say where to start: give one");
    if ((g_options.start_ms >= 0 || g_options.start_frame > 1) && !g_options.part.empty())
        return usage_error("--start and --part both say where to start: give one");
    // Times are whole frames of the clock: the frame on screen at that moment.
    const long rate = g_options.fps > 0 ? g_options.fps : 70;
    // Done after the loop so that --fps counts wherever it stands; an unpaced run counts 70 frames
    // a second. 75500 ms at 70 is 5285 whole frames gone by, so the show starts at frame 5286.
    if (g_options.start_ms >= 0) g_options.start_frame = static_cast<uint64_t>(g_options.start_ms * rate / 1000 + 1);
    g_options.start_ms = -1;   // a frame from here on
    // Cut down to whole frames: 10 seconds at 70 give 700. A length shorter than one frame, 5 ms
    // for instance, would give 0, so max raises it to 1.
    if (g_options.length_ms > 0)
        g_options.length_frames = static_cast<uint64_t>(std::max(1L, g_options.length_ms * rate / 1000));
    return -1;
}
