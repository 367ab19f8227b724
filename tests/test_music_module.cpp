// The generated show music quillon.xm: its cues where the score plans them and where
// the show needs them, its length, a second player's agreement, and clean samples.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tools/musicgen/click_scan.h"
#include "tools/musicgen/cue_scan.h"
#include "tools/musicgen/show_timeline.h"
#include "temp_dir.h"

namespace {

const std::string module_path = std::string(QUILLON_DATA_DIR) + "/quillon.xm";
const std::string cue_table_path = std::string(QUILLON_BINARY_DIR) + "/tools/musicgen/quillon_cues.txt";

// A file that cannot be opened gives an empty vector, which the size checks of the callers turn
// into a failure.
std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Puts a little-endian number together byte by byte, whatever the host's order. Nothing here
// checks the range: the caller must know that four bytes lie at the offset.
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
unsigned u16(const std::vector<uint8_t>& b, size_t at) { return unsigned(b[at]) | unsigned(b[at + 1]) << 8; }

// Reads and opens the module afresh for each test, because playing moves the decoder's position.
// The raw bytes are kept as well, for the tests that walk the file format themselves.
class MusicModule : public ::testing::Test {
protected:
    void SetUp() override {
        bytes_ = file_bytes(module_path);
        // 336 is 60 plus the 276 bytes of header that start there, so the fixed header fields read
        // later lie inside the file.
        ASSERT_GT(bytes_.size(), 336u) << module_path;
        mod_ = openmpt_module_create_from_memory2(bytes_.data(), bytes_.size(), nullptr, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr);
        ASSERT_NE(mod_, nullptr);
        // Rendering then ends with the song and a read returns 0 frames, which is how the loop in
        // PlaysWithoutClicks finishes.
        openmpt_module_ctl_set_text(mod_, "play.at_end", "stop");
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when there may be no module to
        // destroy.
        if (mod_) openmpt_module_destroy(mod_);
    }
    std::vector<double> cue_seconds() {
        std::vector<double> t;
        // The scan may return syncs with other values; 0x99 is the one that counts as a cue of the
        // show.
        for (const cue_scan::Sync& s : cue_scan::syncs(mod_))
            if (s.value == 0x99) t.push_back(s.seconds);
        return t;
    }
    std::vector<uint8_t> bytes_;
    openmpt_module* mod_ = nullptr;
};

TEST_F(MusicModule, IsAClassicTrackerFile) {
    EXPECT_EQ(std::string(bytes_.begin() + 38, bytes_.begin() + 55), "FastTracker v2.00");
    EXPECT_EQ(u16(bytes_, 58), 0x0104u);
    EXPECT_EQ(u32(bytes_, 60), 276u);
    const int channels = openmpt_module_get_num_channels(mod_);
    EXPECT_GE(channels, 8);
    EXPECT_LE(channels, 16);
    EXPECT_GE(openmpt_module_get_num_instruments(mod_), 10);
    EXPECT_EQ(openmpt_module_get_num_subsongs(mod_), 1) << "unreachable orders would become extra songs";
}

// Twelve W99, on the rows the generator planned, at the times the classic timing rule
// gives: every row lasts speed x floor(rate x 2.5 / BPM) samples.
TEST_F(MusicModule, TwelveCuesOnThePlannedRows) {
    std::ifstream table(cue_table_path);
    ASSERT_TRUE(table) << cue_table_path;
    std::vector<int> planned_rows;
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#') continue;
        // A line gives the cue's number, then its row. The row alone is kept, so the order of the
        // lines decides which cue it is compared with.
        std::istringstream fields(line);
        int cue = 0, row = 0;
        fields >> cue >> row;
        planned_rows.push_back(row);
    }
    ASSERT_EQ(planned_rows.size(), 12u);

    const int speed = openmpt_module_get_current_speed(mod_), bpm = openmpt_module_get_current_tempo(mod_);
    // Multiplying by 5 before halving keeps the 2.5 exact, and the integer division by the tempo
    // is the floor in the rule. At 125 BPM a tick is 120000 / 125 = 960 samples, so speed 6 makes
    // a row of 5760 samples, or 0.12 s; at 130 BPM the tick is 923, not 923.08.
    const int samples_per_row = speed * (48000 * 5 / 2 / bpm);
    // Row numbers count from the song's start, which needs the rows of every order before.
    std::vector<int> order_start;
    int rows = 0;
    for (int o = 0; o < openmpt_module_get_num_orders(mod_); ++o) {
        order_start.push_back(rows);
        const int pattern = openmpt_module_get_order_pattern(mod_, o);
        rows += openmpt_module_get_pattern_num_rows(mod_, pattern);
        // The timing rule holds only without speed or tempo changes in the patterns.
        for (int r = 0; r < openmpt_module_get_pattern_num_rows(mod_, pattern); ++r)
            for (int c = 0; c < openmpt_module_get_num_channels(mod_); ++c) {
                const char* e = openmpt_module_format_pattern_row_channel_command(mod_, pattern, r, c,
                                                                                 OPENMPT_MODULE_COMMAND_EFFECT);
                EXPECT_NE(std::string(e), "F") << "order " << o << " row " << r;
                // The library hands over a string of its own making, which must go back through
                // its own free function.
                openmpt_free_string(e);
            }
    }

    std::vector<cue_scan::Sync> cues;
    for (const cue_scan::Sync& s : cue_scan::syncs(mod_))
        if (s.value == 0x99) cues.push_back(s);
    // Together with the same check on the planned rows, this keeps the index below inside both
    // lists.
    ASSERT_EQ(cues.size(), 12u);
    for (size_t i = 0; i < cues.size(); ++i) {
        // A sync's row counts within its pattern: row 12 of an order that starts at row 64 is row
        // 76 of the song.
        const int row = order_start[size_t(cues[i].order)] + cues[i].row;
        EXPECT_EQ(row, planned_rows[i]) << "cue " << i + 1;
        EXPECT_NEAR(cues[i].seconds, double(row) * samples_per_row / 48000.0, 1e-6) << "cue " << i + 1;
    }
    EXPECT_NEAR(openmpt_module_get_duration_seconds(mod_), double(rows) * samples_per_row / 48000.0, 1e-6);
}

TEST_F(MusicModule, CuesGiveEveryPartOfTheShowItsTime) {
    const std::vector<double> cues = cue_seconds();
    const double song = openmpt_module_get_duration_seconds(mod_);
    EXPECT_GE(song, 195.0);
    EXPECT_LE(song, 225.0);
    // Each broken rule comes back as its own text and is reported on its own, so one run shows
    // them all.
    for (const std::string& v : show_timeline::violations(cues, song)) ADD_FAILURE() << v;
}

// The rules themselves must catch bad placements.
TEST(ShowTimeline, RejectsBadCuePlacements) {
    // A placement that keeps the rules, on a grid of 0.12 s: the last cue is row 1727 and the song
    // ends after 1728 rows, at 207.36 s. The cases below each change one thing in it.
    const std::vector<double> good = {9.6, 24.96, 38.4, 61.44, 69.12, 76.8, 103.68, 122.88, 145.92, 165.12, 184.32, 207.24};
    EXPECT_TRUE(show_timeline::violations(good, 207.36).empty());
    struct Case { const char* what; std::vector<double> cues; double song; };
    std::vector<Case> cases = {{"eleven cues", {good.begin(), good.end() - 1}, 207.36},
                               {"last cue long before the end", good, 215.0}};
    Case early = {"first cue inside the leaves fade-in", good, 207.36};
    early.cues[0] = 5.0;
    cases.push_back(early);
    Case boat = {"second cue too soon after the boat", good, 207.36};
    boat.cues[1] = 9.6 + 11.0;
    cases.push_back(boat);
    Case long_dune = {"dune longer than 25 s", good, 207.36};
    long_dune.cues[6] = 112.0;
    cases.push_back(long_dune);
    for (const Case& c : cases) EXPECT_FALSE(show_timeline::violations(c.cues, c.song).empty()) << c.what;
}

// libxmp, an independent player, must load the module and play it for the same time.
TEST_F(MusicModule, SecondPlayerAgreesOnLength) {
    if (std::system("command -v xmp >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmp is not installed";
    const temp_dir dir("quillon-music");
    const std::string wav = dir.at("xmp.wav");
    // The rate given here must stay the 48000 that the byte count is divided by below.
    const std::string cmd = "xmp --nocmd --norc -q -f 48000 -d wav -o '" + wav + "' '" + module_path + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::vector<uint8_t> out = file_bytes(wav);
    ASSERT_GT(out.size(), 44u);
    // Find the data chunk; its size over 4 bytes per stereo frame is the length.
    size_t at = 12;
    double seconds = 0;
    while (at + 8 <= out.size()) {
        const uint32_t size = u32(out, at + 4);
        if (std::string(out.begin() + long(at), out.begin() + long(at) + 4) == "data") {
            // The size is held to the bytes really there, in case the header claims more. A song
            // of 207.36 s is 39813120 bytes. With no data chunk the length stays 0 and the
            // comparison fails.
            seconds = double(std::min<size_t>(size, out.size() - at - 8)) / 4.0 / 48000.0;
            break;
        }
        at += 8 + size;
    }
    const double expected = openmpt_module_get_duration_seconds(mod_);
    EXPECT_NEAR(seconds, expected, expected * 0.01);
}

// Every looped sample closes on itself: the step from the loop's last frame back to its
// first is no bigger than the largest step inside the loop (a click would be).
// Samples are normalised below full scale, so nothing clips inside a sample.
TEST_F(MusicModule, SampleLoopsAreSeamlessAndNothingClips) {
    size_t at = 60 + u32(bytes_, 60);
    const unsigned patterns = u16(bytes_, 70), instruments = u16(bytes_, 72);
    // A pattern starts with the length of its own header and holds the size of its packed rows at
    // offset 7; the sum of both leads to the next one.
    for (unsigned p = 0; p < patterns; ++p) at += u32(bytes_, at) + u16(bytes_, at + 7);
    int looped = 0;
    for (unsigned i = 0; i < instruments; ++i) {
        ASSERT_LT(at + 29, bytes_.size());
        const unsigned samples = u16(bytes_, at + 27);
        // The size of a sample header is stored inside the instrument header, so its start is kept
        // while the position moves on.
        const size_t header = at;
        at += u32(bytes_, at);
        struct Info { uint32_t length, loop_start, loop_length; uint8_t type; };
        // All sample headers of an instrument come before the first sample's data, so they are
        // collected first and the data is then walked in the same order.
        std::vector<Info> infos;
        for (unsigned s = 0; s < samples; ++s, at += u32(bytes_, header + 29))
            infos.push_back({u32(bytes_, at), u32(bytes_, at + 4), u32(bytes_, at + 8), bytes_[at + 14]});
        for (const Info& s : infos) {
            ASSERT_LE(at + s.length, bytes_.size());
            const bool wide = s.type & 0x10;
            ASSERT_TRUE(wide) << "instrument " << i + 1 << " should be 16-bit";
            std::vector<int> pcm;
            int16_t v = 0;
            for (uint32_t k = 0; k < s.length; k += 2) {
                // Samples are stored as differences, added up modulo 65536: 100, 50, 65486 decode
                // to 100, 150, 100.
                v = int16_t(uint16_t(v) + uint16_t(u16(bytes_, at + k)));
                pcm.push_back(v);
            }
            at += s.length;
            int peak = 0;
            for (int x : pcm) peak = std::max(peak, std::abs(x));
            EXPECT_LT(peak, 32767) << "instrument " << i + 1;
            // The low two bits hold the loop type, 0 for none. The position is already past the
            // data, so skipping here does not lose the next sample.
            if ((s.type & 3) == 0) continue;
            ++looped;
            // Loop points are in bytes, two to a frame. A start of 200 and a length of 800 give
            // frames 100 to 499, and the step checked is the one from 499 back to 100.
            const size_t a = s.loop_start / 2, b = a + s.loop_length / 2;
            ASSERT_LE(b, pcm.size());
            int largest = 0;
            for (size_t k = a + 1; k < b; ++k) largest = std::max(largest, std::abs(pcm[k] - pcm[k - 1]));
            EXPECT_LE(std::abs(pcm[a] - pcm[b - 1]), largest) << "instrument " << i + 1 << " clicks at its loop";
        }
    }
    // Ending exactly at the file's end shows that every size on the way was read correctly.
    EXPECT_EQ(at, bytes_.size());
    EXPECT_GE(looped, 6);
}

// The song as played: no note, loop or wave edge steps like a click.
TEST_F(MusicModule, PlaysWithoutClicks) {
    openmpt_module_ctl_set_integer(mod_, "dither", 0);
    std::vector<float> pcm, chunk(2 * 4800);
    for (;;) {
        const size_t frames = openmpt_module_read_interleaved_float_stereo(mod_, 48000, 4800, chunk.data());
        if (frames == 0) break;
        // The count is in stereo frames, two floats each, and the last block may be short, so the
        // stale rest of the chunk is left out.
        pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(2 * frames));
    }
    // At least 200 s must have been rendered, or an early stop would pass as a song without
    // clicks.
    ASSERT_GT(pcm.size(), size_t(2 * 48000 * 200));
    const std::vector<double> clicks = click_scan::clicks(pcm, 48000);
    // The message is built only on failure, when the list has a first element to show.
    EXPECT_TRUE(clicks.empty()) << clicks.size() << " clicks, the first at " << clicks.front() << " s";
}

}  // namespace
