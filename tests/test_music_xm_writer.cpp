// The XM writer: small modules written by it must read back in libopenmpt with the
// same layout, and the writer must refuse what players would refuse.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>

#include "tools/musicgen/xm_writer.h"

namespace {

constexpr int channels = 4;

// The sine repeats every 100 frames, so the loop from 100 to 400 holds three whole periods and
// joins smoothly. The 8-bit peak is 120 because a signed byte ends at 127.
xm::Instrument tone(bool looped, bool sixteen_bit) {
    xm::Sample s;
    s.name = "tone";
    s.sixteen_bit = sixteen_bit;
    const double full = sixteen_bit ? 30000.0 : 120.0;
    for (int i = 0; i < 400; ++i) s.data.push_back(int16_t(std::lround(full * std::sin(2 * std::numbers::pi * i / 100.0))));
    if (looped) {
        s.loop_type = 1;
        s.loop_start = 100;
        s.loop_length = 300;
    }
    xm::Instrument ins;
    ins.name = looped ? "looped" : "one-shot";
    ins.samples.push_back(s);
    ins.volume_envelope.points = {{0, 64}, {20, 0}};
    // Sustaining on the first point holds the volume at 64 until a key-off. The song has none, so
    // the fall to 0 at tick 20 does not silence a looped note.
    ins.volume_envelope.sustain = 0;
    return ins;
}

// One note of instrument 1 at row 0, a W99 at row 5 of pattern 1, pattern 0 left empty.
xm::Module small_module(bool looped, bool sixteen_bit) {
    xm::Module m;
    m.name = "writer test";
    m.channels = channels;
    m.default_speed = 6;
    m.default_bpm = 125;
    xm::Pattern empty{16, std::vector<xm::Cell>(16 * channels)};
    xm::Pattern notes{32, std::vector<xm::Cell>(32 * channels)};
    // Note 49 is the classic tracker's C-4. In the volume column 0x10 to 0x50 set volumes 0 to 64,
    // so 0x50 is full volume.
    notes.cells[0] = xm::Cell{49, 1, 0x50, 0, 0};
    // Cells lie row after row: 5 x 4 + 3 = 23 is row 5, channel 3.
    notes.cells[5 * channels + 3] = xm::Cell{0, 0, 0, xm::effect_sync, 0x99};
    notes.cells[9 * channels + 2] = xm::Cell{61, 2, 0x30, 0x0C, 0x20};  // all five fields: written unpacked
    m.patterns = {empty, notes};
    // The song opens with pattern 1, so a mix-up of order and pattern numbers shows up when the
    // module is read back.
    m.orders = {1, 0, 1};
    m.instruments = {tone(looped, sixteen_bit), tone(false, true)};
    return m;
}

using ModulePtr = std::unique_ptr<openmpt_module, decltype(&openmpt_module_destroy)>;

// The result is null when libopenmpt rejects the bytes, so callers assert on it before use. The
// bytes may be a temporary, as the library does not need them once loading is done.
ModulePtr load(const std::vector<uint8_t>& bytes) {
    return ModulePtr(openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr,
                                                        nullptr, nullptr, nullptr, nullptr),
                     &openmpt_module_destroy);
}

// The text is copied before it goes back to the library, so the caller has nothing to free. A null
// becomes an empty string.
std::string command(openmpt_module* m, int pattern, int row, int channel, int which) {
    const char* text = openmpt_module_format_pattern_row_channel_command(m, pattern, row, channel, which);
    std::string s = text ? text : "";
    openmpt_free_string(text);
    return s;
}

uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

TEST(XmWriter, HeaderFieldsAreTheClassicTrackers) {
    const std::vector<uint8_t> b = xm::write(small_module(true, true));
    EXPECT_EQ(std::string(b.begin(), b.begin() + 17), "Extended Module: ");
    EXPECT_EQ(b[37], 0x1A);
    EXPECT_EQ(std::string(b.begin() + 38, b.begin() + 55), "FastTracker v2.00");
    EXPECT_EQ(b[58] | b[59] << 8, 0x0104);
    EXPECT_EQ(u32(b, 60), 276u);
    EXPECT_EQ(b[74] & 1, 1);  // linear frequency table
    // Walk the two patterns to the first instrument header.
    size_t at = 60 + 276;
    // A pattern header takes 9 bytes, and the size of the packed cells behind it is stored at its
    // offset 7.
    for (int p = 0; p < 2; ++p) at += 9 + (b[at + 7] | b[at + 8] << 8);
    EXPECT_EQ(u32(b, at), 263u);
    // The size of one sample header, which a reader uses to step from one to the next.
    EXPECT_EQ(u32(b, at + 29), 40u);
}

TEST(XmWriter, ReadsBackInLibopenmpt) {
    const auto m = load(xm::write(small_module(true, true)));
    ASSERT_TRUE(m);
    EXPECT_EQ(openmpt_module_get_num_channels(m.get()), channels);
    EXPECT_EQ(openmpt_module_get_num_patterns(m.get()), 2);
    EXPECT_EQ(openmpt_module_get_num_orders(m.get()), 3);
    EXPECT_EQ(openmpt_module_get_num_instruments(m.get()), 2);
    EXPECT_EQ(openmpt_module_get_num_samples(m.get()), 2);
    EXPECT_EQ(openmpt_module_get_order_pattern(m.get(), 0), 1);
    EXPECT_EQ(openmpt_module_get_pattern_num_rows(m.get(), 0), 16);
    EXPECT_EQ(openmpt_module_get_pattern_num_rows(m.get(), 1), 32);
    const char* name = openmpt_module_get_instrument_name(m.get(), 0);
    EXPECT_STREQ(name, "looped");
    openmpt_free_string(name);

    // libopenmpt names notes one octave higher than the classic tracker: XM C-4 is "C-5".
    struct Expect { int row, channel, which; const char* text; };
    const Expect cells[] = {
        {0, 0, OPENMPT_MODULE_COMMAND_NOTE, "C-5"},   {0, 0, OPENMPT_MODULE_COMMAND_INSTRUMENT, "01"},
        {5, 3, OPENMPT_MODULE_COMMAND_EFFECT, "W"},   {5, 3, OPENMPT_MODULE_COMMAND_PARAMETER, "99"},
        {9, 2, OPENMPT_MODULE_COMMAND_NOTE, "C-6"},   {9, 2, OPENMPT_MODULE_COMMAND_INSTRUMENT, "02"},
        {9, 2, OPENMPT_MODULE_COMMAND_EFFECT, "C"},   {9, 2, OPENMPT_MODULE_COMMAND_PARAMETER, "20"},
        {1, 0, OPENMPT_MODULE_COMMAND_NOTE, "..."},
    };
    for (const Expect& e : cells)
        EXPECT_EQ(command(m.get(), 1, e.row, e.channel, e.which), e.text) << "row " << e.row << " channel " << e.channel;
    // The reader strips the 0x10 base from the volume column: 0x50 is 80, and 80 - 16 = 64.
    EXPECT_EQ(openmpt_module_get_pattern_row_channel_command(m.get(), 1, 0, 0, OPENMPT_MODULE_COMMAND_VOLUME), 64);
    // Song: pattern 1 (32 rows), the empty 16, pattern 1 again; 0.12 s per row.
    EXPECT_NEAR(openmpt_module_get_duration_seconds(m.get()), 80 * 0.12, 1e-6);
}

// A looped sample keeps sounding after its 400 frames have played; a one-shot falls
// silent. Both the 16-bit and the 8-bit delta coding must decode to the tone.
TEST(XmWriter, SampleLoopsAndDeltaCodingPlayBack) {
    struct Case { bool looped, sixteen_bit; };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        const auto m = load(xm::write(small_module(c.looped, c.sixteen_bit)));
        ASSERT_TRUE(m);
        openmpt_module_ctl_set_integer(m.get(), "dither", 0);
        // One second of stereo. The note of instrument 2 comes at row 9, or 1.08 s, so only the
        // first instrument is heard in this buffer.
        std::vector<float> buf(2 * 48000);
        ASSERT_EQ(openmpt_module_read_interleaved_float_stereo(m.get(), 48000, 48000, buf.data()), 48000u);
        // Root mean square over frames from up to but not including to. Left and right samples
        // alternate, hence the factor 2 in the bounds and in the divisor.
        auto rms = [&](size_t from, size_t to) {
            double e = 0;
            for (size_t i = 2 * from; i < 2 * to; ++i) e += double(buf[i]) * buf[i];
            return std::sqrt(e / double(2 * (to - from)));
        };
        // The note (C-4 plays 8363 frames per second) starts at 0; 400 frames last 48 ms.
        EXPECT_GT(rms(100, 1000), 0.01) << c.looped << c.sixteen_bit;
        // The window runs from about 0.42 s to 0.5 s, long after the 48 ms of sample data and just
        // after tick 20 at 0.4 s. A looped tone heard here therefore shows that both the loop and
        // the envelope's sustain came through.
        if (c.looped)
            EXPECT_GT(rms(20000, 24000), 0.01) << "loop did not hold, 16-bit " << c.sixteen_bit;
        else
            EXPECT_LT(rms(20000, 24000), 1e-4) << "one-shot kept sounding, 16-bit " << c.sixteen_bit;
    }
}

TEST(XmWriter, RefusesWhatPlayersRefuse) {
    // Each spoiler breaks one rule of a module that the tests above write without trouble. Some
    // sit just over a limit: the loop ends at 100 + 301 = 401 of 400 frames, and order entry 2
    // names a third pattern where only 0 and 1 exist.
    struct Case { const char* what; void (*spoil)(xm::Module&); };
    const Case cases[] = {
        {"speed 32", [](xm::Module& m) { m.default_speed = 32; }},
        {"BPM 31", [](xm::Module& m) { m.default_bpm = 31; }},
        {"BPM 256", [](xm::Module& m) { m.default_bpm = 256; }},
        {"13 envelope points",
         [](xm::Module& m) { m.instruments[0].volume_envelope.points.assign(13, {0, 0}); }},
        {"loop past the end", [](xm::Module& m) { m.instruments[0].samples[0].loop_length = 301; }},
        {"order of a missing pattern", [](xm::Module& m) { m.orders.push_back(2); }},
        {"8-bit value out of range",
         [](xm::Module& m) {
             m.instruments[0].samples[0].sixteen_bit = false;
             // 200 fits the 16-bit type that holds the data but not a signed byte, so the writer
             // has to throw instead of cutting it down.
             m.instruments[0].samples[0].data[0] = 200;
         }},
        {"wrong cell count", [](xm::Module& m) { m.patterns[1].cells.pop_back(); }},
    };
    for (const Case& c : cases) {
        // Built afresh for each case, so one spoiled field cannot cause the refusal expected of
        // the next.
        xm::Module m = small_module(true, true);
        c.spoil(m);
        // Another exception type fails the test just as no exception does.
        EXPECT_THROW(xm::write(m), std::invalid_argument) << c.what;
    }
}

}  // namespace
