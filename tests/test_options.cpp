// The option table: every option parses, restarts and shows in the help from its one
// row, its usage errors say what they always said, and the man page and the README
// list it as the help does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "platform/command/options.h"

namespace fs = std::filesystem;

namespace {

// Parses args (without the program's name) into fresh options.
int parse(const std::vector<std::string>& args) {
    g_options = options{};
    std::vector<std::string> line{"quillon"};
    line.insert(line.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : line) argv.push_back(a.data());
    argv.push_back(nullptr);
    return parse_options(static_cast<int>(line.size()), argv.data());
}

std::string joined(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args) s += (s.empty() ? "" : " ") + a;
    return s;
}

// The options the help shows (a row's label can name a second one, as "--no-osd, --osd"),
// each with the name of its value ("" for a switch).
std::vector<std::pair<std::string, std::string>> documented_options() {
    std::set<std::string> labelled;
    for (const option_row& r : options_table())
        if (r.help && r.label) labelled.insert(r.label);
    std::vector<std::pair<std::string, std::string>> out;
    for (const option_row& r : options_table()) {
        bool in_label = false;
        for (const std::string& label : labelled) {
            const size_t at = label.find(r.name);
            const size_t end = at + std::strlen(r.name);
            in_label |= at != std::string::npos && (end == label.size() || label[end] == ',');
        }
        if (r.help || in_label) out.emplace_back(r.name, r.value ? r.value : "");
    }
    return out;
}

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines that list options: the roff entries after each .TP of the man page as
// plain text ("--fps N"), or the README's indented option list.
std::vector<std::string> man_entries(const std::string& page) {
    std::vector<std::string> out;
    std::istringstream in(page);
    std::string line;
    bool entry = false;
    while (std::getline(in, line)) {
        if (entry) {
            std::string plain;
            const size_t space = line.find(' ');
            const std::string text = line[0] == '.' && space != std::string::npos ? line.substr(space + 1) : line;
            for (size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '"') continue;
                if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'f') {
                    i += 2;   // a font change
                    continue;
                }
                if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '-') ++i;
                if (text[i] == ' ' && !plain.empty() && plain.back() == ' ') continue;   // .BI's "a" " b"
                plain += text[i];
            }
            out.push_back(plain);
        }
        entry = line == ".TP";
    }
    return out;
}

std::vector<std::string> readme_entries(const std::string& readme) {
    std::vector<std::string> out;
    std::istringstream in(readme);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("    --", 0) == 0) out.push_back(line.substr(4));
    return out;
}

// The option with its value ("--fps N"), whole: not the start of a longer name.
bool lists(const std::vector<std::string>& entries, const std::string& name, const std::string& value) {
    const std::string want = value.empty() ? name : name + " " + value;
    for (const std::string& e : entries)
        for (size_t at = e.find(want); at != std::string::npos; at = e.find(want, at + 1)) {
            const size_t end = at + want.size();
            const bool starts = at == 0 || e[at - 1] == ' ';
            if (starts && (end == e.size() || e[end] == ' ' || e[end] == ',')) return true;
        }
    return false;
}

bool ends_the_run(const option_row& r) {   // they print and exit
    return std::string(r.name) == "--help" || std::string(r.name) == "-h" || std::string(r.name) == "--version";
}

TEST(Options, EveryRowIsWhole) {
    std::set<std::string> names;
    for (const option_row& r : options_table()) {
        SCOPED_TRACE(r.name);
        EXPECT_TRUE(names.insert(r.name).second) << "named twice";
        EXPECT_NE(r.read, nullptr);
        EXPECT_EQ(r.value != nullptr, r.sample != nullptr) << "a value option needs a sample, a switch none";
        if (!r.value || ends_the_run(r)) continue;
        // Last on the line without its value: a usage error, never a read past argv.
        testing::internal::CaptureStderr();
        EXPECT_EQ(parse({r.name}), 2);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("quillon: " + std::string(r.name) + " needs ", 0), 0u) << err;
        EXPECT_NE(err.find("\nTry 'quillon --help'.\n"), std::string::npos) << err;
    }
}

// The man page and the README list the options by hand: every one the help shows is
// there with the name of its value, so the lists cannot drift from the table.
TEST(Options, TheManPageAndTheReadmeListEveryOption) {
    const std::vector<std::string> man = man_entries(read_text(fs::path(QUILLON_SOURCE_DIR) / "dist" / "quillon.6"));
    const std::vector<std::string> readme = readme_entries(read_text(fs::path(QUILLON_SOURCE_DIR) / "README.md"));
    ASSERT_GT(man.size(), 20u);
    ASSERT_GT(readme.size(), 20u);
    const auto options = documented_options();
    EXPECT_GT(options.size(), 30u);
    for (const auto& [name, value] : options) {
        EXPECT_TRUE(lists(man, name, value)) << "dist/quillon.6 lacks " << name << " " << value;
        EXPECT_TRUE(lists(readme, name, value)) << "README.md lacks " << name << " " << value;
    }
    // Internal options stay out of both.
    EXPECT_FALSE(lists(man, "--jump", "INDEX"));
    EXPECT_FALSE(lists(readme, "--paused", ""));
}

// A jump starts the program again with the restart arguments: they must give back the
// options the first run had, whatever they were.
TEST(Options, TheRestartArgumentsGiveTheSameOptionsBack) {
    std::vector<std::vector<std::string>> lines;
    for (const option_row& r : options_table()) {
        if (ends_the_run(r)) continue;
        lines.push_back({r.name});
        if (r.value) lines.back().push_back(r.sample);
    }
    lines.push_back({});
    lines.push_back({"--fullscreen", "--window"});
    lines.push_back({"--data", "--fps", "--fps", "30"});   // a value that looks like an option
    lines.push_back({"--setup", "--fullscreen", "--mute", "--volume", "0", "--keys", "1:Space,9:Right,9:M",
                     "--jump", "8", "--part", "zblur", "--shots", "1,2", "--scale", "smooth", "--fps", "0"});
    lines.push_back({"--headless", "--video", "v.mkv", "--video-quality", "51", "--wav", "w.wav", "--out", "o",
                     "--vbe-modes", "none", "--vbe-version", "FFFF", "--display-hz", "1000", "--nosound"});
    for (const std::vector<std::string>& line : lines) {
        SCOPED_TRACE(joined(line));
        ASSERT_EQ(parse(line), -1);
        const options first = g_options;
        const std::vector<std::string> again =
            options_restart_args(first.jump, first.fullscreen, first.volume, first.mute, first.keys, 0, first.start_paused);
        SCOPED_TRACE("restarted as " + joined(again));
        ASSERT_EQ(parse({again.begin() + 1, again.end()}), -1);
        options expected = first;
        // The restart pins the data directory as an absolute path, and a jump to a part
        // counts its frames from there: the first run's shot numbers are not its own.
        expected.data_dir = fs::absolute(first.data_dir).lexically_normal().string();
        expected.data_given = true;
        if (first.jump >= 0 || !first.part.empty()) expected.shots.clear();
        g_options.args = first.args;
        g_options.setup = first.setup;   // the dialogue was answered in the first run
        EXPECT_TRUE(g_options == expected);
    }
}

TEST(Options, ARestartSaysTheStateAnewAndDropsTheDialogue) {
    ASSERT_EQ(parse({"--setup", "--data", "d", "--fullscreen", "--volume", "30", "--mute", "--keys", "5:Space",
                     "--fps", "30", "--jump", "2"}),
              -1);
    const std::string d = (fs::current_path() / "d").string();
    const std::vector<std::string> expected{"quillon", "--fps", "30", "--data", d, "--window", "--volume", "50",
                                            "--jump", "4", "--keys", "3:Right"};
    EXPECT_EQ(options_restart_args(4, false, 50, false, {{3, player_key::right}}), expected);
    const std::vector<std::string> at_start{"quillon", "--fps", "30", "--data", d, "--fullscreen", "--volume",
                                            "0", "--mute"};
    EXPECT_EQ(options_restart_args(-1, true, 0, true, {}), at_start);
    // A seek: the frame instead of the part, a pause kept, and the shots with it, since
    // both runs count frames from the show's start; a jump to a part drops them.
    ASSERT_EQ(parse({"--part", "logo", "--length", "9", "--data", "/x/../d", "--shots", "5,800"}), -1);
    const std::vector<std::string> seek{"quillon", "--length", "9", "--data", "/d", "--window", "--volume", "100",
                                        "--start-frame", "700", "--shots", "5,800", "--paused"};
    EXPECT_EQ(options_restart_args(-1, false, 100, false, {}, 700, true), seek);
    const std::vector<std::string> jump{"quillon", "--length", "9", "--data", "/d", "--window", "--volume", "100",
                                        "--jump", "2", "--part", "logo"};
    EXPECT_EQ(options_restart_args(2, false, 100, false, {}), jump);
    // A seek in a run started at a part: that part, the frame counted from it, the shots
    // kept (both runs count from the part), and no --part to contradict the frame.
    const std::vector<std::string> in_part{"quillon", "--length", "9", "--data", "/d", "--window", "--volume", "100",
                                           "--jump", "2", "--start-frame", "700", "--shots", "5,800"};
    EXPECT_EQ(options_restart_args(2, false, 100, false, {}, 700), in_part);
    EXPECT_EQ(parse({in_part.begin() + 1, in_part.end()}), -1);
}

// Times are the frame on screen at that moment, at the clock's rate.
TEST(Options, StartTimesAreFrames) {
    const struct {
        std::vector<std::string> args;
        uint64_t start, length;
    } cases[] = {
        {{}, 1, 0},
        {{"--start", "0"}, 1, 0},
        {{"--start", "1"}, 71, 0},
        {{"--start", "1:15.5"}, 75 * 70 + 35 + 1, 0},
        {{"--start", "0:01:15.5", "--fps", "10"}, 756, 0},
        {{"--fps", "35", "--start", "2.99"}, 105, 0},
        {{"--start-frame", "9", "--length", "2"}, 9, 140},
        {{"--length", "0.001"}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.args));
        ASSERT_EQ(parse(c.args), -1);
        EXPECT_EQ(g_options.start_frame, c.start);
        EXPECT_EQ(g_options.length_frames, c.length);
    }
}

TEST(Options, UsageErrorsSayWhatTheyAlwaysSaid) {
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--fps", "1001"}, "quillon: --fps needs a number from 0 to 1000: 1001\n"},
        {{"--data", ""}, "quillon: --data needs a directory\n"},
        {{"--bogus"}, "quillon: unknown option: --bogus\n"},
        {{"--keys", "0:Space"}, "quillon: --keys needs POLL:KEY,...: '0:Space' is not POLL:KEY (POLL from 1)\n"},
        {{"--keys"}, "quillon: --keys needs POLL:KEY,...\n"},
        {{"--aspect", "wide"}, "quillon: --aspect needs crt or square: wide\n"},
        {{"--vbe-version", "zz"}, "quillon: --vbe-version needs a hexadecimal number: zz\n"},
        {{"--loop", "--wav", "x"}, "quillon: --loop plays the show again and again; a recording cannot\n"},
        {{"--fps", "30", "--scale"}, "quillon: --scale needs sharp, integer or smooth\n"},
        {{"--start", "1:60"}, "quillon: --start needs a time: seconds (75.5) or minutes and seconds (1:15.5): 1:60\n"},
        {{"--start", "1.5.2"}, "quillon: --start needs a time: seconds (75.5) or minutes and seconds (1:15.5): 1.5.2\n"},
        {{"--start", ""}, "quillon: --start needs a time: seconds (75.5) or minutes and seconds (1:15.5): \n"},
        {{"--start-frame", "0"}, "quillon: --start-frame needs a frame number from 1: 0\n"},
        // A number with blanks or a sign in front is not a number.
        {{"--jump", " 3"}, "quillon: --jump needs a part number:  3\n"},
        {{"--fps", "+30"}, "quillon: --fps needs a number from 0 to 1000: +30\n"},
        {{"--shots", "1, 2"}, "quillon: --shots needs frame numbers from 1, comma-separated: 1, 2\n"},
        {{"--start-frame", " 9"}, "quillon: --start-frame needs a frame number from 1:  9\n"},
        {{"--vbe-version", " 200"}, "quillon: --vbe-version needs a hexadecimal number:  200\n"},
        {{"--length", "0:00"}, "quillon: --length needs a time above 0: seconds (10) or minutes and seconds (1:30): 0:00\n"},
        {{"--start", "5", "--part", "logo"}, "quillon: --start and --part both say where to start: give one\n"},
        {{"--start", "10", "--start-frame", "3"}, "quillon: --start and --start-frame both say where to start: give one\n"},
        {{"--start-frame", "3", "--start", "10"}, "quillon: --start and --start-frame both say where to start: give one\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.args));
        testing::internal::CaptureStderr();
        EXPECT_EQ(parse(c.args), 2);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.says + std::string("Try 'quillon --help'.\n"));
    }
}

// The help lists every row that has help, in the table's order, in its columns.
TEST(Options, TheHelpShowsEveryRow) {
    testing::internal::CaptureStdout();
    ASSERT_EQ(parse({"--help"}), 0);
    const std::string help = testing::internal::GetCapturedStdout();
    EXPECT_EQ(help.rfind("Usage: quillon [options]\n", 0), 0u);
    size_t at = 0;
    for (const option_row& r : options_table()) {
        if (!r.help) continue;
        SCOPED_TRACE(r.name);
        const std::string entry =
            "  " + (r.label ? std::string(r.label) : r.value ? std::string(r.name) + " " + r.value : r.name);
        const size_t found = help.find(entry, at);
        ASSERT_NE(found, std::string::npos) << help;
        at = found + entry.size();
    }
    EXPECT_NE(help.find("  --fps N                  presented frames per second (default 70; 0 = unpaced)\n"),
              std::string::npos);
    EXPECT_NE(help.find("  --scale sharp|integer|smooth\n"
                        "                           nearest-neighbour (default), whole multiples only, or filtered\n"),
              std::string::npos);
}

}  // namespace

namespace {

// The settings file under its directory, for one case; the command line has the last word.
TEST(Options, TheSettingsFileComesFirstAndTheCommandLineOverrides) {
    char dir_template[] = "/tmp/quillon-config-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template, file = dir + "/quillon/quillon.conf";
    ASSERT_EQ(system(("mkdir -p '" + dir + "/quillon'").c_str()), 0);
    const char* was = std::getenv("XDG_CONFIG_HOME");
    const std::string kept = was ? was : "";
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    const struct {
        const char* file;   // null: no file
        std::vector<std::string> args;
        bool fullscreen;
        scale_mode scale;
        aspect_mode aspect;
        int volume;
        bool osd;
        const char* device;
    } cases[] = {
        {nullptr, {}, false, scale_mode::sharp, aspect_mode::crt, 100, true, ""},
        {"fullscreen\n", {}, true, scale_mode::sharp, aspect_mode::crt, 100, true, ""},
        {"fullscreen\n", {"--window"}, false, scale_mode::sharp, aspect_mode::crt, 100, true, ""},
        {"# mine\n\n  scale = integer \naspect=square\r\n", {}, false, scale_mode::integer, aspect_mode::square, 100, true, ""},
        {"scale = integer\n", {"--scale", "smooth"}, false, scale_mode::smooth, aspect_mode::crt, 100, true, ""},
        {"volume = 60\n", {}, false, scale_mode::sharp, aspect_mode::crt, 60, true, ""},
        {"volume = 60\n", {"--volume", "80"}, false, scale_mode::sharp, aspect_mode::crt, 80, true, ""},
        {"no-osd\n", {}, false, scale_mode::sharp, aspect_mode::crt, 100, false, ""},
        {"no-osd\n", {"--osd"}, false, scale_mode::sharp, aspect_mode::crt, 100, true, ""},
        {"--audio-device = USB Audio\n", {}, false, scale_mode::sharp, aspect_mode::crt, 100, true, "USB Audio"},
        {"audio-device = a\n", {"--audio-device", "b"}, false, scale_mode::sharp, aspect_mode::crt, 100, true, "b"},
        {"window\nfullscreen\n", {}, true, scale_mode::sharp, aspect_mode::crt, 100, true, ""},   // the last line says
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "no file");
        std::remove(file.c_str());
        if (c.file) {
            FILE* f = std::fopen(file.c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fputs(c.file, f);
            std::fclose(f);
        }
        ASSERT_EQ(parse(c.args), -1);
        EXPECT_EQ(g_options.fullscreen, c.fullscreen);
        EXPECT_EQ(g_options.scale, c.scale);
        EXPECT_EQ(g_options.aspect, c.aspect);
        EXPECT_EQ(g_options.volume, c.volume);
        EXPECT_EQ(g_options.osd, c.osd);
        EXPECT_EQ(g_options.audio_device, c.device);
    }
    // A wrong line stops the program before the show, with the file and the line.
    const struct {
        const char* file;   // null: a directory in its place; "": a FIFO
        std::string says;
    } wrong[] = {
        {"part = logo\n", ":1: not a setting of this file: part\n"},
        {"\nvolume\n", ":2: volume needs a value: volume = N\n"},
        {"fullscreen = yes\n", ":1: fullscreen takes no value\n"},
        {"volume = 101\n", ":1: --volume needs a number from 0 to 100: 101\n"},
        {"help\n", ":1: not a setting of this file: help\n"},
        {nullptr, ": is a directory, not a settings file\n"},
        {"", ": is not a regular file\n"},   // opening it would wait for a writer
    };
    for (const auto& w : wrong) {
        SCOPED_TRACE(w.file ? w.file : "a directory");
        std::remove(file.c_str());
        if (w.file && !*w.file) {
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        } else if (w.file) {
            FILE* f = std::fopen(file.c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fputs(w.file, f);
            std::fclose(f);
        } else {
            ASSERT_TRUE(fs::create_directory(file));
        }
        testing::internal::CaptureStderr();
        EXPECT_EQ(parse({}), 2);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "quillon: " + file + w.says + "Try 'quillon --help'.\n");
    }
    std::remove(file.c_str());
    ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    if (was) setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
