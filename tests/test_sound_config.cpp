// The sound set-up: the configuration file's parser, its round trip, and the dialogue
// driven through a pipe (keys as typed, Esc, end of input).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/sound/midas_config.h"
#include "temp_dir.h"

namespace {

struct parse_case {
    const char* text;
    std::string device;
    int rate, buffer;
};

TEST(SoundConfig, ParserKeepsDefaultsForWhatItCannotUse) {
    const parse_case cases[] = {
        {"", "", 48000, 1024},
        {"device=Speakers\nrate=44100\nbuffer=512\n", "Speakers", 44100, 512},
        {"device=USB Audio = Line Out\r\nrate=22050\r\n", "USB Audio = Line Out", 22050, 1024},   // CRLF, '=' in a name
        {"# device=Commented\nrate 44100\n=\nbuffer=2048", "", 48000, 2048},   // comment, no '=', no newline at end
        {"rate=7999\nbuffer=1000\n", "", 48000, 1024},             // below the lowest rate, not a power of two
        {"rate=192001\nbuffer=32768\n", "", 48000, 1024},          // above the highest
        {"rate=-48000\nrate=4.8e4\nbuffer=0x400\n", "", 48000, 1024},
        {"rate=99999999999999999999\nbuffer= 512\n", "", 48000, 1024},   // no overflow, no spaces
        {"rate=8000\nbuffer=64\nrate=192000\nbuffer=16384\n", "", 192000, 16384},   // the ends; the last one holds
        {"Rate=44100\ndevice=\n", "", 48000, 1024},                // keys are case-sensitive; empty device is the default
    };
    for (const parse_case& c : cases) {
        const midas_config got = midas_config_parse(c.text);
        EXPECT_EQ(got.device, c.device) << c.text;
        EXPECT_EQ(got.rate, c.rate) << c.text;
        EXPECT_EQ(got.buffer, c.buffer) << c.text;
    }
}

TEST(SoundConfig, SavedFileLoadsBack) {
    namespace fs = std::filesystem;
    const temp_dir dir("quillon-sound-config");
    const std::string path = (dir / "quillon" / "sound.conf").string();
    EXPECT_EQ(midas_config_load(path).rate, 48000);   // missing file: the defaults
    midas_config c;
    c.device = "Built-in Audio Analog Stereo";
    c.rate = 22050;
    c.buffer = 4096;
    ASSERT_TRUE(midas_config_save(path, c));
    const midas_config back = midas_config_load(path);
    EXPECT_EQ(back.device, c.device);
    EXPECT_EQ(back.rate, c.rate);
    EXPECT_EQ(back.buffer, c.buffer);
    EXPECT_FALSE(midas_config_save("", c));
}

TEST(SoundConfig, CommandLineDeviceNames) {
    EXPECT_EQ(midas_config_device_name("default"), "");
    EXPECT_EQ(midas_config_device_name("system default"), "");
    EXPECT_EQ(midas_config_device_name("HDMI 2"), "HDMI 2");
}

struct dialogue_result {
    bool accepted;
    midas_config config;
    std::string said;
};

// Runs the dialogue with these keys on its input.
dialogue_result dialogue(const std::string& keys, const std::vector<std::string>& devices) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    close(fds[1]);
    dialogue_result r;
    r.config.device = "HDMI 2";
    testing::internal::CaptureStderr();
    r.accepted = midas_config_dialogue(r.config, devices, fds[0]);
    r.said = testing::internal::GetCapturedStderr();
    close(fds[0]);
    return r;
}

TEST(SoundConfig, DialogueChoosesKeepsAndCancels) {
    const std::vector<std::string> devices{"Speakers", "HDMI 2"};
    dialogue_result r = dialogue("2\n1\n\n", devices);   // Speakers, 22050 Hz, buffer kept
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(r.config.device, "Speakers");
    EXPECT_EQ(r.config.rate, 22050);
    EXPECT_EQ(r.config.buffer, 1024);
    EXPECT_NE(r.said.find("  3) HDMI 2 *\n"), std::string::npos) << r.said;   // the saved one is marked

    r = dialogue("9\n1\n\n\n", devices);   // out of range: asked again, then the default
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(r.config.device, "");
    EXPECT_NE(r.said.find("Please type a number from 1 to 3"), std::string::npos);

    r = dialogue("2\n\x1b", devices);
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(r.config.device, "HDMI 2");   // nothing changed
    EXPECT_NE(r.said.find("Sound set-up cancelled (Esc); nothing was changed.\n"), std::string::npos) << r.said;

    r = dialogue("1\n", devices);
    EXPECT_FALSE(r.accepted);
    EXPECT_NE(r.said.find("Sound set-up cancelled (end of input)"), std::string::npos) << r.said;
}

}  // namespace
