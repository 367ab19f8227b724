// The sound kit's own configuration: output device, sample rate and buffer size, kept
// in $XDG_CONFIG_HOME/quillon/sound.conf (or ~/.config/quillon/sound.conf), and the
// interactive set-up dialogue on the terminal (on stderr, so stdout stays the show's own).
#pragma once
#include <string>
#include <vector>

struct midas_config {
    std::string device;    // SDL output device name; empty: the system default
    int rate = 48000;      // frames per second
    int buffer = 1024;     // frames per device buffer
};

std::string midas_config_path();   // empty when neither XDG_CONFIG_HOME nor HOME is set
// Reads the saved configuration; missing or unreadable values keep their defaults.
// A file that is there but is no configuration (a directory, a device, a huge file)
// gives the defaults and, when error is given, the reason in it.
midas_config midas_config_load(const std::string& path, std::string* error = nullptr);
bool midas_config_save(const std::string& path, const midas_config& config);
// Parses the text of a configuration file (unknown keys and bad values are ignored).
midas_config midas_config_parse(const std::string& text);

// The device a name given on the command line means: the names the dialogue lists,
// "default" or "system default" for the system's own choice (empty).
std::string midas_config_device_name(const std::string& name);

// Asks for device, rate and buffer size on the terminal (keys from input_fd). Returns
// false, saying so, when the user cancels (Esc, or the end of input); config is changed
// only on acceptance.
bool midas_config_dialogue(midas_config& config, const std::vector<std::string>& devices, int input_fd = 0);
