#include "platform/command/options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

options g_options;

namespace {

const char* usage_text =
    "Usage: quillon [options]\n"
    "Plays the Quillon show: nine effects in step with its music.\n"
    "\n"
    "Screen:\n"
    "  --fullscreen, --window   start full screen (desktop resolution) or in a window\n"
    "  --aspect crt|square      320x200 stretched to 4:3 as on a CRT (default) or square pixels\n"
    "  --scale sharp|integer|smooth\n"
    "                           nearest-neighbour (default), whole multiples only, or filtered\n"
    "  --fps N                  presented frames per second (default 70; 0 = unpaced)\n"
    "  --display-hz HZ          the display's refresh rate when the driver does not say\n"
    "                           (with vsync); headless, a virtual display at that rate\n"
    "Show:\n"
    "  --data DIR               read the data files from DIR only; without it the first of\n"
    "                           $QUILLON_DATA, ./data, the data next to the program and the\n"
    "                           installed data that holds quillon.xm\n"
    "  --part NAME|list         start at the named effect; list prints the names\n"
    "  --nosound                play the music on the clock without sound output\n"
    "  --setup                  choose the sound output interactively first\n"
    "  --audio-device NAME      play on this output (as --setup lists them, or default)\n"
    "  --volume N               start at volume N, from 0 to 100 (default 100)\n"
    "  --mute                   start muted (M unmutes)\n"
    "Capture:\n"
    "  --headless               no window; a virtual clock advances 1/fps per frame\n"
    "  --shots N,N,...          write those presented frames as PNG files\n"
    "  --out DIR                where screenshots go (default .)\n"
    "  --wav FILE               write the music as heard to a WAV file\n"
    "  --video FILE             record the show with its music through ffmpeg\n"
    "  --video-quality CRF      the video's H.264 quality: 0 lossless .. 51 smallest (default 12)\n"
    "  --stats                  print frames and frame times per effect at the end\n"
    "  --loop                   play the show again and again until Esc\n"
    "  --keys POLL:KEY,...      press keys by script: at the POLL-th key poll (one per\n"
    "                           presented frame, one per redraw while paused), e.g.\n"
    "                           700:Right,900:Space,960:Space; names as below\n"
    "Virtual display card (to try the mode fallbacks):\n"
    "  --vbe-modes LIST         modes WxHxBPP, comma-separated; suffix :nolfb for no linear\n"
    "                           frame buffer, 320x200x16 is 5-6-5 and 320x200x15 is 5-5-5\n"
    "  --vbe-version HEX        VBE version the card reports (default 0200)\n"
    "  --version                the version\n"
    "  --help                   this text\n"
    "\n"
    "Keys:\n"
    "  Space, P                 pause and resume (picture, music and clock together)\n"
    "  Right, Page Down         the next part\n"
    "  Left, Page Up            the start of this part; twice quickly, the one before\n"
    "  Home                     the start of the show\n"
    "  F12, Print Screen        save the screen as a PNG (in --out if given, else in the\n"
    "                           pictures directory); the path goes to stderr\n"
    "  M                        mute and unmute\n"
    "  +, -                     louder, softer\n"
    "  F11, Alt+Enter           full screen on and off\n"
    "  Esc, Alt+F4, closing the window\n"
    "                           end the show\n"
    "Names for --keys: Space P Right PageDown Left PageUp Home F12 PrintScreen M Plus Minus\n"
    "Escape\n";

bool parse_int(const char* s, int base, int& out) {
    char* end = nullptr;
    long v = std::strtol(s, &end, base);
    if (end == s || *end != '\0' || v < -1000000 || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

bool parse_frame_list(const std::string& s, std::vector<long>& out) {
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, ',')) {
        char* end = nullptr;
        long v = std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0' || v < 1) return false;
        out.push_back(v);
    }
    return !out.empty();
}

int usage_error(const char* what, const char* arg) {
    std::fprintf(stderr, "quillon: %s%s%s\nTry 'quillon --help'.\n", what, arg ? ": " : "", arg ? arg : "");
    return 2;
}

}  // namespace

namespace {

// Options followed by a value: a restart must skip the value along with the option.
bool takes_value(const std::string& a) {
    for (const char* o : {"--video-quality", "--display-hz", "--data", "--out", "--wav", "--video", "--part",
                          "--vbe-modes", "--vbe-version", "--fps", "--shots", "--aspect", "--scale", "--keys",
                          "--jump", "--volume", "--audio-device"})
        if (a == o) return true;
    return false;
}

}  // namespace

std::vector<std::string> options_restart_args(int index, bool fullscreen, int volume, bool mute,
                                              const std::vector<scripted_key>& keys) {
    std::vector<std::string> out{g_options.args.empty() ? std::string("quillon") : g_options.args[0]};
    for (size_t i = 1; i < g_options.args.size(); ++i) {
        const std::string& a = g_options.args[i];
        // The dialogue was answered already; the rest is said anew below.
        if (a == "--setup" || a == "--fullscreen" || a == "--window" || a == "--mute") continue;
        if (a == "--keys" || a == "--jump" || a == "--volume") {
            ++i;
            continue;
        }
        out.push_back(a);
        if (takes_value(a) && i + 1 < g_options.args.size()) out.push_back(g_options.args[++i]);
    }
    out.push_back(fullscreen ? "--fullscreen" : "--window");
    out.push_back("--volume");
    out.push_back(std::to_string(volume));
    if (mute) out.push_back("--mute");
    if (index >= 0) {
        out.push_back("--jump");
        out.push_back(std::to_string(index));
    }
    if (!keys.empty()) {
        std::string list;
        for (const scripted_key& k : keys)
        {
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

int parse_options(int argc, char** argv) {
    g_options.args.assign(argv, argv + argc);
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        auto value = [&](const char*& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            std::fputs(usage_text, stdout);
            return 0;
        } else if (!std::strcmp(a, "--headless")) {
            g_options.headless = true;
        } else if (!std::strcmp(a, "--fullscreen")) {
            g_options.fullscreen = true;
        } else if (!std::strcmp(a, "--window")) {
            g_options.fullscreen = false;
        } else if (!std::strcmp(a, "--nosound")) {
            g_options.nosound = true;
        } else if (!std::strcmp(a, "--setup")) {
            g_options.setup = true;
        } else if (!std::strcmp(a, "--version")) {
            std::printf("quillon %s\n", QUILLON_VERSION);
            return 0;
        } else if (!std::strcmp(a, "--display-hz")) {
            char* end = nullptr;
            const double hz = value(v) ? std::strtod(v, &end) : 0;
            if (!v || end == v || *end != '\0' || !(hz >= 1 && hz <= 1000))
                return usage_error("--display-hz needs a rate from 1 to 1000", v);
            g_options.display_mhz = std::lround(hz * 1000);
        } else if (!std::strcmp(a, "--video-quality")) {
            if (!value(v) || !parse_int(v, 10, g_options.video_quality) || g_options.video_quality < 0 ||
                g_options.video_quality > 51)
                return usage_error("--video-quality needs a CRF from 0 (lossless) to 51 (smallest)", v);
        } else if (!std::strcmp(a, "--mute")) {
            g_options.mute = true;
        } else if (!std::strcmp(a, "--loop")) {
            g_options.loop = true;
        } else if (!std::strcmp(a, "--keys")) {
            std::string error;
            if (!value(v) || !keys_parse_script(v, g_options.keys, error))
                return usage_error("--keys needs POLL:KEY,...", v ? error.c_str() : nullptr);
        } else if (!std::strcmp(a, "--jump")) {
            if (!value(v) || !parse_int(v, 10, g_options.jump) || g_options.jump < 0)
                return usage_error("--jump needs a part number", v);
        } else if (!std::strcmp(a, "--stats")) {
            g_options.stats = true;
        } else if (!std::strcmp(a, "--data")) {
            if (!value(v) || !*v) return usage_error("--data needs a directory", nullptr);
            g_options.data_dir = v;
            g_options.data_given = true;
        } else if (!std::strcmp(a, "--out")) {
            if (!value(v) || !*v) return usage_error("--out needs a directory", nullptr);
            g_options.out_dir = v;
            g_options.out_given = true;
        } else if (!std::strcmp(a, "--wav")) {
            if (!value(v) || !*v) return usage_error("--wav needs a file name", nullptr);
            g_options.wav = v;
        } else if (!std::strcmp(a, "--video")) {
            if (!value(v) || !*v) return usage_error("--video needs a file name", nullptr);
            g_options.video = v;
        } else if (!std::strcmp(a, "--audio-device")) {
            if (!value(v) || !*v) return usage_error("--audio-device needs an output name (--setup lists them)", nullptr);
            g_options.audio_device = v;
        } else if (!std::strcmp(a, "--volume")) {
            if (!value(v) || !parse_int(v, 10, g_options.volume) || g_options.volume < 0 || g_options.volume > 100)
                return usage_error("--volume needs a number from 0 to 100", v);
        } else if (!std::strcmp(a, "--part")) {
            if (!value(v) || !*v) return usage_error("--part needs an effect name ('--part list' names them)", nullptr);
            g_options.part = v;
        } else if (!std::strcmp(a, "--vbe-modes")) {
            if (!value(v)) return usage_error("--vbe-modes needs a list", nullptr);
            g_options.vbe_modes = v;
        } else if (!std::strcmp(a, "--vbe-version")) {
            if (!value(v) || !parse_int(v, 16, g_options.vbe_version) || g_options.vbe_version < 0 ||
                g_options.vbe_version > 0xFFFF)
                return usage_error("--vbe-version needs a hexadecimal number", v);
        } else if (!std::strcmp(a, "--fps")) {
            if (!value(v) || !parse_int(v, 10, g_options.fps) || g_options.fps < 0 || g_options.fps > 1000)
                return usage_error("--fps needs a number from 0 to 1000", v);
        } else if (!std::strcmp(a, "--shots")) {
            if (!value(v) || !parse_frame_list(v, g_options.shots))
                return usage_error("--shots needs frame numbers from 1, comma-separated", v);
        } else if (!std::strcmp(a, "--aspect")) {
            if (!value(v)) return usage_error("--aspect needs crt or square", nullptr);
            if (!std::strcmp(v, "crt")) g_options.aspect = aspect_mode::crt;
            else if (!std::strcmp(v, "square")) g_options.aspect = aspect_mode::square;
            else return usage_error("--aspect needs crt or square", v);
        } else if (!std::strcmp(a, "--scale")) {
            if (!value(v)) return usage_error("--scale needs sharp, integer or smooth", nullptr);
            if (!std::strcmp(v, "sharp")) g_options.scale = scale_mode::sharp;
            else if (!std::strcmp(v, "integer")) g_options.scale = scale_mode::integer;
            else if (!std::strcmp(v, "smooth")) g_options.scale = scale_mode::smooth;
            else return usage_error("--scale needs sharp, integer or smooth", v);
        } else {
            return usage_error("unknown option", a);
        }
    }
    if (g_options.loop && (!g_options.video.empty() || !g_options.wav.empty()))
        return usage_error("--loop plays the show again and again; a recording cannot", nullptr);
    return -1;
}
