// Command-line options of our own: the original took none. They only configure the
// platform layer (screen, clock, capture, sound device) and where the show starts;
// the show's logic never reads them except through the platform's operations.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/command/keys.h"

enum class aspect_mode { crt, square };
enum class scale_mode { sharp, integer, smooth };

struct options {
    std::string data_dir = "data";   // --data DIR, else found (platform/files/data_search.h)
    bool data_given = false;
    bool headless = false;           // --headless: no window, virtual clock
    int fps = 70;                    // --fps N; 0 = unpaced
    std::vector<long> shots;         // --shots 1,50,... (presented-frame numbers from 1)
    std::string out_dir = ".";       // --out DIR for screenshots
    std::string vbe_modes;           // --vbe-modes 320x200x24,640x480x32,320x200x32:nolfb
    int vbe_version = 0x0200;        // --vbe-version HEX
    bool fullscreen = false;         // --fullscreen / --window
    aspect_mode aspect = aspect_mode::crt;   // --aspect crt|square
    scale_mode scale = scale_mode::sharp;    // --scale sharp|integer|smooth
    bool nosound = false;            // --nosound: silent device on the clock
    bool setup = false;              // --setup: interactive sound set-up dialogue
    std::string audio_device;        // --audio-device NAME: this output, not the saved one
    int volume = 100;                // --volume 0..100
    bool mute = false;               // --mute
    std::string wav;                 // --wav FILE: music as heard (headless)
    std::string part;                // --part NAME|list
    std::string video;               // --video FILE: record through ffmpeg
    bool stats = false;              // --stats: per-effect frame statistics at the end
    long display_mhz = 0;            // --display-hz HZ (in mHz): the display's refresh; 0 = as found
    int video_quality = 12;          // --video-quality CRF, 0 (lossless) to 51
    int video_width = 1600;          // --video-size WxH: the video's frame for a 320x200 screen;
    int video_height = 1200;         //   320x200 is the screen's own pixels, lossless
    bool loop = false;               // --loop: play the show again and again
    std::vector<scripted_key> keys;  // --keys POLL:KEY,...: keys pressed by script
    int jump = -1;                   // --jump INDEX (internal): a jump started us at this part
    bool overwrite = false;          // --overwrite: --wav and --video replace a file that exists
    bool osd = true;                 // --no-osd: no notes or key help over the picture
    uint64_t start_frame = 1;        // --start TIME, --start-frame N: the first frame shown (from 1)
    long start_ms = -1;              // --start TIME as given, made a frame once --fps is known
    uint64_t length_frames = 0;      // --length TIME: the frames shown from there; 0 = to the end
    long length_ms = -1;             // --length TIME as given
    bool start_paused = false;       // --paused (internal): a seek or a jump while paused stays so
    bool out_given = false;          // --out was given: F12 screenshots go there too
    std::string screenshot_dir;      // where F12 screenshots go, absolute
    std::vector<std::string> args;   // the command line as given, for starting again

    bool operator==(const options&) const = default;
};

extern options g_options;

// The options, one row each, in the order the help lists them: the parser, the help and
// the arguments of a restart all read this table, so an option is added by adding its row.
enum class option_read { ok, done, bad };   // go on; end now with status 0; a usage error
enum class option_restart {
    kept,        // a restart passes it on as given
    said_anew,   // a restart says it from the state at the time (window, volume, keys, part)
    dropped,     // done once for the whole run (--setup)
};
struct option_row {
    const char* name;      // "--fps"
    const char* value;     // the value's name in the help ("N"); null for a switch
    const char* section;   // the help's heading that starts at this row, or null
    const char* label;     // the help's entry when not the name and value ("--fullscreen, --window")
    const char* help;      // lines of the help, '\n' between them; null: not in the help
    const char* sample;    // a value it accepts, for the table's test; null for a switch
    option_restart restart;
    // Reads the option into g_options; value is null when the command line ends after an
    // option that takes one. On bad, error is the usage error's text.
    option_read (*read)(const char* value, std::string& error);
};
std::span<const option_row> options_table();

// The settings file: $XDG_CONFIG_HOME/quillon/quillon.conf, else ~/.config/quillon/...;
// empty when neither variable is set.
std::string options_config_path();
// Reads the settings a file holds into g_options: lines "NAME" or "NAME = VALUE" with
// the command line's names, '#' comments. -1 to go on (also when there is no file), else
// 2 after saying which line is wrong.
int options_read_config(const std::string& path);

// Parses argv into g_options, after the settings file. Returns -1 to go on with the show, otherwise the exit
// status to end with at once (0 after --help, 2 after a usage error, message printed).
int parse_options(int argc, char** argv);

// The command line to start again with at part index (count = the end of the show, -1
// where the command line starts): the user's own options, without the keys already
// pressed, in the window and sound state now.
// With start_frame (from 1), the run starts at that frame: of the run started at part
// index, or of the show for -1; paused, it holds there.
std::vector<std::string> options_restart_args(int index, bool fullscreen, int volume, bool mute,
                                              const std::vector<scripted_key>& keys, uint64_t start_frame = 0,
                                              bool paused = false);

// "75", "75.5", "1:15.5" or "0:01:15" as milliseconds; false when it is none of them.
bool options_parse_time(const char* text, long& ms);
