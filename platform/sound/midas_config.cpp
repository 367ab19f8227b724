// Configuration file and set-up dialogue of the sound kit.
#include "platform/sound/midas_config.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files/data_file.h"

namespace {

// Keeps the sound set-up as key=value text and lets the user change it in a numbered menu on the
// terminal. Loading goes from the path through a size-limited read to the parser, which starts
// from default settings and overrides just what it finds valid. The dialogue asks for device, rate
// and buffer in turn through ask, which reads single keys from key_input, and hands back a result
// only when all three are answered. It does not save; midas_config_save is a separate step.
const int rates[] = {22050, 44100, 48000};
const int buffers[] = {256, 512, 1024, 2048, 4096};

// Wider than the menu: a file may hold 96000, which no menu entry marks but Enter alone keeps.
bool valid_rate(int r) { return r >= 8000 && r <= 192000; }
// A power of two shares no bit with the number below it: 1024 & 1023 is 0, while 1000 & 999 is 992
// and is refused.
bool valid_buffer(int b) { return b >= 64 && b <= 16384 && (b & (b - 1)) == 0; }

bool parse_number(const std::string& s, int& out) {
    // Seven digits reach at most 9999999, so the sum below cannot overflow an int. Signs and
    // spaces are refused, and out is untouched on failure.
    if (s.empty() || s.size() > 7) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

// Raw single-key input on a terminal; plain reads otherwise.
class key_input {
public:
    // Turns off line buffering and echo when the descriptor is a terminal, and remembers the old
    // settings for the destructor to restore. For a pipe or file raw_ stays false and nothing is
    // changed.
    explicit key_input(int fd) : fd_(fd) {
        if (isatty(fd_) && tcgetattr(fd_, &saved_) == 0) {
            termios raw = saved_;
            raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
            // With VMIN 1 and VTIME 0 a read blocks until one byte has come.
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            raw_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
        }
    }
    ~key_input() {
        if (raw_) tcsetattr(fd_, TCSANOW, &saved_);
    }
    // -1 at the end of input.
    int get() {
        unsigned char c;
        // A failed read also counts as the end of input.
        return read(fd_, &c, 1) == 1 ? c : -1;
    }
    // An Esc alone cancels; an Esc that starts a key's escape sequence (arrows) does not.
    bool more_soon() {
        pollfd p{fd_, POLLIN, 0};
        // An arrow key sends Esc and more bytes at once, so 30 ms of silence means Esc was pressed
        // alone. Without raw mode this is false, and an Esc byte cancels straight away.
        return raw_ && poll(&p, 1, 30) > 0;
    }
    bool raw() const { return raw_; }

private:
    int fd_;
    termios saved_{};
    bool raw_ = false;
};

enum class answer { keep, chosen, escape, end };

// Reads a number from 1 to count; Enter alone keeps the current choice.
answer ask(key_input& in, int count, int& choice) {
    // The digits so far. Raw mode has the terminal's echo off, so digits, erasures and the line
    // end are echoed by hand below.
    std::string typed;
    for (;;) {
        std::fflush(stderr);
        int c = in.get();
        if (c < 0) return answer::end;
        if (c == 27) {
            if (!in.more_soon()) return answer::escape;
            while (in.more_soon()) in.get();   // drop the rest of the sequence
            continue;
        }
        if (c == '\n' || c == '\r') {
            if (in.raw()) std::fprintf(stderr, "\n");
            int v;
            if (typed.empty()) return answer::keep;
            if (parse_number(typed, v) && v >= 1 && v <= count) {
                // The result counts from 0: typing 3 stores 2. In every other outcome choice keeps
                // its old value.
                choice = v - 1;
                return answer::chosen;
            }
            std::fprintf(stderr, "Please type a number from 1 to %d: ", count);
            typed.clear();
            continue;
        }
        if ((c == 127 || c == 8) && !typed.empty()) {
            typed.pop_back();
            if (in.raw()) std::fprintf(stderr, "\b \b");
            continue;
        }
        if (c >= '0' && c <= '9' && typed.size() < 4) {
            typed.push_back(static_cast<char>(c));
            if (in.raw()) std::fprintf(stderr, "%c", c);
        }
    }
}

}  // namespace

std::string midas_config_path() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored in favour of HOME. With neither usable the path is
    // empty, which loading answers with defaults and saving with false.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/quillon/sound.conf";
    const char* home = std::getenv("HOME");
    if (home && home[0]) return std::string(home) + "/.config/quillon/sound.conf";
    return {};
}

midas_config midas_config_parse(const std::string& text) {
    // Unknown keys and invalid values leave the defaults standing, and a repeated key takes its
    // last valid value.
    midas_config c;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Strips the CR of a CRLF file, which would otherwise end up in the device name or make a
        // number invalid.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        // Splits at the first '=', so a device name may contain more of them. Nothing is trimmed:
        // "rate = 44100" has the key "rate " and is skipped.
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        int v;
        if (key == "device") c.device = value;
        else if (key == "rate" && parse_number(value, v) && valid_rate(v)) c.rate = v;
        else if (key == "buffer" && parse_number(value, v) && valid_buffer(v)) c.buffer = v;
    }
    return c;
}

midas_config midas_config_load(const std::string& path, std::string* error) {
    if (path.empty()) return {};
    // A few lines; anything larger, or not a regular file, is not our set-up.
    constexpr int64_t max_config_bytes = 64 << 10;
    std::vector<unsigned char> bytes;
    std::string why;
    if (!data_file_read(path.c_str(), max_config_bytes, bytes, why)) {
        // A file that does not exist is the normal first run and is not reported; other failures
        // fill error. Both return defaults, so the caller must look at error to tell them apart.
        if (errno != ENOENT && error) *error = why;
        return {};
    }
    return midas_config_parse(std::string(bytes.begin(), bytes.end()));
}

bool midas_config_save(const std::string& path, const midas_config& config) {
    if (path.empty()) return false;
    std::error_code ec;
    // The result in ec is not examined: if the directory could not be made, opening the file fails
    // and the stream reports it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream f(path, std::ios::trunc);
    f << "# Quillon sound set-up (quillon --setup writes it)\n"
      << "device=" << config.device << "\n"
      << "rate=" << config.rate << "\n"
      << "buffer=" << config.buffer << "\n";
    // Closing before the test flushes the buffer, so a write that fails only then still yields
    // false.
    f.close();
    return static_cast<bool>(f);
}

std::string midas_config_device_name(const std::string& name) {
    // Maps the spoken names of the default to the empty name that the dialogue stores for its
    // first entry.
    return name == "default" || name == "system default" ? std::string() : name;
}

bool midas_config_dialogue(midas_config& config, const std::vector<std::string>& devices, int input_fd) {
    key_input in(input_fd);
    auto cancelled = [](answer a) {
        if (a != answer::escape && a != answer::end) return false;
        std::fprintf(stderr, a == answer::escape ? "\nSound set-up cancelled (Esc); nothing was changed.\n"
                                                 : "\nSound set-up cancelled (end of input); nothing was changed.\n");
        return true;
    };
    // Answers collect in a copy, so cancelling at the last question leaves the caller's config as
    // it was.
    midas_config c = config;
    int choice = 0;
    std::fprintf(stderr, "\nSound set-up: type a number and Enter; Enter alone keeps the choice marked *,\n"
                "Esc cancels.\n\nOutput device:\n");
    // 0 stands for the system default, and i + 1 for devices[i].
    int current = 0;
    for (std::size_t i = 0; i < devices.size(); ++i)
        if (devices[i] == c.device) current = static_cast<int>(i) + 1;
    std::fprintf(stderr, "  1) system default%s\n", current == 0 ? " *" : "");
    for (std::size_t i = 0; i < devices.size(); ++i)
        std::fprintf(stderr, "  %zu) %s%s\n", i + 2, devices[i].c_str(), current == static_cast<int>(i) + 1 ? " *" : "");
    std::fprintf(stderr, "Device: ");
    answer a = ask(in, static_cast<int>(devices.size()) + 1, choice);
    if (cancelled(a)) return false;
    // Entry 1 is the default, so devices are shifted by one: typing 3 gives choice 2 and picks
    // devices[1], listed as i + 2 = 3.
    if (a == answer::chosen) c.device = choice == 0 ? std::string() : devices[static_cast<std::size_t>(choice - 1)];

    std::fprintf(stderr, "\nSample rate:\n");
    for (std::size_t i = 0; i < std::size(rates); ++i)
        std::fprintf(stderr, "  %zu) %d Hz%s\n", i + 1, rates[i], rates[i] == c.rate ? " *" : "");
    std::fprintf(stderr, "Rate: ");
    a = ask(in, static_cast<int>(std::size(rates)), choice);
    if (cancelled(a)) return false;
    if (a == answer::chosen) c.rate = rates[choice];

    std::fprintf(stderr, "\nBuffer size (smaller reacts sooner, larger is safer on a busy machine):\n");
    // Delays use the rate just settled, so this question must follow the rate: 1024 frames at
    // 48000 Hz show as 21.3 ms, at 22050 Hz as 46.4 ms.
    for (std::size_t i = 0; i < std::size(buffers); ++i)
        std::fprintf(stderr, "  %zu) %d frames (%.1f ms)%s\n", i + 1, buffers[i], 1000.0 * buffers[i] / c.rate,
                    buffers[i] == c.buffer ? " *" : "");
    std::fprintf(stderr, "Buffer: ");
    a = ask(in, static_cast<int>(std::size(buffers)), choice);
    if (cancelled(a)) return false;
    if (a == answer::chosen) c.buffer = buffers[choice];
    std::fprintf(stderr, "\n");
    config = c;
    return true;
}
