// Extended Module (XM) writer: the file layout of the classic tracker (header 276,
// instrument header 263, sample header 40, packed patterns, delta-coded samples), so
// that every XM player treats the result as that tracker's own file.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace xm {

// Serialises an in-memory module into the bytes of an XM file by appending to a single vector.
// write checks the song-wide limits first, emits the header and order table, then passes the
// patterns to put_pattern and the instruments to put_instrument, which check their own limits as
// they go. Nothing is patched afterwards, so the order of the put calls is the file layout. A
// broken limit throws std::invalid_argument, and the unfinished output is dropped with the local
// vector.
inline constexpr uint8_t key_off = 97;
inline constexpr uint8_t effect_sync = 0x20;  // W: a no-op for the player, reported to the program
inline constexpr int max_envelope_points = 12;

// Zero means absent in each field, and put_pattern leaves absent fields out of the packed data.
// The parameter has its own flag, so a parameter with effect 0 is still stored.
struct Cell {
    uint8_t note = 0;        // 1..96 = C-0..B-7, 97 = key off
    uint8_t instrument = 0;  // 1-based, 0 = none
    uint8_t volume = 0;      // volume column byte (0x10..0x50 set volume 0..64)
    uint8_t effect = 0;
    uint8_t param = 0;
    bool empty() const { return !note && !instrument && !volume && !effect && !param; }
    bool operator==(const Cell&) const = default;
};

// cells must hold exactly rows times Module::channels entries. A default pattern has 64 rows but
// no cells, so put_pattern rejects it until the cells are filled.
struct Pattern {
    int rows = 64;
    std::vector<Cell> cells;  // rows x channels, row-major
    bool operator==(const Pattern&) const = default;
};

// An envelope without points is switched off, whatever the indices say. loop_start alone decides
// whether the loop flag is set.
struct Envelope {
    std::vector<std::pair<uint16_t, uint16_t>> points;  // (tick, value 0..64)
    int sustain = -1;                                    // point index, -1 = none
    int loop_start = -1, loop_end = -1;
};

struct Sample {
    std::string name;
    std::vector<int16_t> data;  // 8-bit samples keep values in -128..127
    bool sixteen_bit = true;
    // Ignored and written as 0 while loop_type is 0. put_instrument converts both from frames to
    // bytes.
    uint32_t loop_start = 0, loop_length = 0;  // in sample frames
    uint8_t loop_type = 0;                     // 0 none, 1 forward, 2 ping-pong
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t panning = 128;
    int8_t relative_note = 0;
};

struct Instrument {
    std::string name;
    std::vector<Sample> samples;
    // The default of all zeros plays the first sample on every note.
    std::array<uint8_t, 96> keymap{};  // sample index per note
    Envelope volume_envelope, panning_envelope;
    uint8_t vibrato_type = 0, vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
    uint16_t fadeout = 0;
};

struct Module {
    std::string name;
    std::string tracker = "FastTracker v2.00";
    int channels = 8;
    int default_speed = 6, default_bpm = 125;
    bool linear_frequencies = true;
    // An index into orders, not a pattern number.
    int restart = 0;
    std::vector<uint8_t> orders;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
};

namespace detail {

// Keeps only the low 8 bits, so a value that must not be cut has to be checked before it gets
// here.
inline void put8(std::vector<uint8_t>& out, unsigned v) { out.push_back(uint8_t(v)); }
// Low byte first: 0x0104 is stored as 04 01.
inline void put16(std::vector<uint8_t>& out, unsigned v) {
    put8(out, v & 0xFF);
    put8(out, (v >> 8) & 0xFF);
}
inline void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
// Fixed-width text, padded with zeros (the classic tracker pads names with spaces or
// zeros; players accept both).
inline void put_text(std::vector<uint8_t>& out, const std::string& s, size_t width) {
    // A longer name is cut at width, and one that fills the field gets no terminating zero.
    for (size_t i = 0; i < width; ++i) put8(out, i < s.size() ? uint8_t(s[i]) : 0);
}
inline void require(bool ok, const char* what) {
    if (!ok) throw std::invalid_argument(what);
}

// Packs into a side buffer first, because the packed size stands in the header ahead of the data.
inline void put_pattern(std::vector<uint8_t>& out, const Pattern& p, int channels) {
    require(p.rows >= 1 && p.rows <= 256, "pattern rows must be 1..256");
    require(p.cells.size() == size_t(p.rows) * size_t(channels), "pattern cell count");
    std::vector<uint8_t> packed;
    bool all_empty = true;
    for (const Cell& c : p.cells) {
        // The bound also keeps bit 7 of the note clear, which is how a reader tells an unpacked
        // cell from a flag byte.
        require(c.note <= key_off, "note out of range");
        all_empty = all_empty && c.empty();
        // One bit per field present, in the order the fields follow. A cell with only note 49 and
        // instrument 1 gets flags 3 and is stored as 0x83, 49, 1: three bytes instead of five.
        const uint8_t flags = uint8_t((c.note ? 0x01 : 0) | (c.instrument ? 0x02 : 0) | (c.volume ? 0x04 : 0) |
                                      (c.effect ? 0x08 : 0) | (c.param ? 0x10 : 0));
        if (flags == 0x1F) {
            // A full cell is shorter unpacked; its note byte has bit 7 clear.
            for (uint8_t b : {c.note, c.instrument, c.volume, c.effect, c.param}) put8(packed, b);
            continue;
        }
        // Bit 7 marks a flag byte. An empty cell is the single byte 0x80, so it still holds its
        // place in the row.
        put8(packed, 0x80 | flags);
        if (c.note) put8(packed, c.note);
        if (c.instrument) put8(packed, c.instrument);
        if (c.volume) put8(packed, c.volume);
        if (c.effect) put8(packed, c.effect);
        if (c.param) put8(packed, c.param);
    }
    if (all_empty) packed.clear();  // size 0: the player makes an empty pattern
    // The size field has 16 bits. A cell takes at most five bytes, so 256 rows of 32 channels need
    // no more than 40960.
    require(packed.size() <= 0xFFFF, "packed pattern too large");
    // The header length counts itself: 4 + 1 + 2 + 2 = 9 bytes.
    put32(out, 9);
    put8(out, 0);
    put16(out, unsigned(p.rows));
    put16(out, unsigned(packed.size()));
    out.insert(out.end(), packed.begin(), packed.end());
}

// Unused slots are written as zeros, so the block is 12 x 4 = 48 bytes however many points are in
// use.
inline void put_envelope_points(std::vector<uint8_t>& out, const Envelope& e) {
    require(e.points.size() <= max_envelope_points, "more than 12 envelope points");
    for (size_t i = 0; i < max_envelope_points; ++i) {
        put16(out, i < e.points.size() ? e.points[i].first : 0);
        put16(out, i < e.points.size() ? e.points[i].second : 0);
    }
}

// Bit 0 is on, bit 1 sustain, bit 2 loop. Points with a sustain index but no loop give 3.
inline uint8_t envelope_type(const Envelope& e) {
    if (e.points.empty()) return 0;
    return uint8_t(1 | (e.sustain >= 0 ? 2 : 0) | (e.loop_start >= 0 ? 4 : 0));
}

// The file has no -1, so an unset index becomes 0 and the flags from envelope_type tell it from a
// real index 0.
inline uint8_t index_or_zero(int i) { return uint8_t(i < 0 ? 0 : i); }

// Writes the instrument header, then the headers of its samples, then their data in the same
// order.
inline void put_instrument(std::vector<uint8_t>& out, const Instrument& ins) {
    require(ins.samples.size() <= 16, "at most 16 samples per instrument");
    const size_t start = out.size();
    // The short form ends after the sample count: 4 + 22 + 1 + 2 = 29 bytes, which is where the
    // early return below leaves off.
    put32(out, ins.samples.empty() ? 29 : 263);
    put_text(out, ins.name, 22);
    put8(out, 0);
    put16(out, unsigned(ins.samples.size()));
    if (ins.samples.empty()) return;
    put32(out, 40);
    for (uint8_t k : ins.keymap) {
        require(k < ins.samples.size(), "keymap names a missing sample");
        put8(out, k);
    }
    const Envelope& v = ins.volume_envelope;
    const Envelope& p = ins.panning_envelope;
    put_envelope_points(out, v);
    put_envelope_points(out, p);
    put8(out, unsigned(v.points.size()));
    put8(out, unsigned(p.points.size()));
    // The three indices of the volume envelope come first, then the three of the panning envelope.
    for (const Envelope* e : {&v, &p}) {
        put8(out, index_or_zero(e->sustain));
        put8(out, index_or_zero(e->loop_start));
        put8(out, index_or_zero(e->loop_end));
    }
    put8(out, envelope_type(v));
    put8(out, envelope_type(p));
    put8(out, ins.vibrato_type);
    put8(out, ins.vibrato_sweep);
    put8(out, ins.vibrato_depth);
    put8(out, ins.vibrato_rate);
    // The fields up to here fill 241 bytes, so the loop below adds 22 zeros to reach the 263
    // declared at the start.
    put16(out, ins.fadeout);
    while (out.size() - start < 263) put8(out, 0);

    for (const Sample& s : ins.samples) {
        const uint32_t bytes = s.sixteen_bit ? 2 : 1;
        require(s.loop_type == 0 || (s.loop_length > 0 && s.loop_start + s.loop_length <= s.data.size()),
                "sample loop outside the sample");
        // Lengths and loop bounds are stored in bytes: 1000 frames of 16 bits give 2000.
        put32(out, uint32_t(s.data.size()) * bytes);
        put32(out, s.loop_type ? s.loop_start * bytes : 0);
        put32(out, s.loop_type ? s.loop_length * bytes : 0);
        put8(out, s.volume > 64 ? 64 : s.volume);
        put8(out, uint8_t(s.finetune));
        put8(out, (s.loop_type & 3) | (s.sixteen_bit ? 0x10 : 0));
        put8(out, s.panning);
        put8(out, uint8_t(s.relative_note));
        put8(out, 0);
        put_text(out, s.name, 22);
    }
    // A second pass, because all sample headers must precede the first sample's data.
    for (const Sample& s : ins.samples) {
        // Starts again at 0 for each sample, so its first value is stored unchanged.
        int16_t previous = 0;
        for (int16_t v16 : s.data) {
            if (s.sixteen_bit) {
                // The difference wraps modulo 65536, and so does the player's sum. A step from
                // 30000 to -30000 is stored as 5536, and 30000 + 5536 = 35536 reads back as
                // -30000.
                put16(out, uint16_t(uint16_t(v16) - uint16_t(previous)));
            } else {
                require(v16 >= -128 && v16 <= 127, "8-bit sample value out of range");
                put8(out, uint8_t(uint8_t(v16) - uint8_t(previous)));
            }
            previous = v16;
        }
    }
}

}  // namespace detail

// Serialises a module; throws std::invalid_argument when it breaks a limit that some
// player would refuse (libxmp is the strictest: speed < 32, BPM 32..255).
inline std::vector<uint8_t> write(const Module& m) {
    using namespace detail;
    // These checks run before any output; the emptiness check on orders must come before the
    // restart check makes sense.
    require(m.channels >= 1 && m.channels <= 32, "channels must be 1..32");
    require(!m.orders.empty() && m.orders.size() <= 256, "song length must be 1..256 orders");
    require(m.patterns.size() >= 1 && m.patterns.size() <= 256, "patterns must be 1..256");
    require(m.instruments.size() <= 128, "at most 128 instruments");
    require(m.default_speed >= 1 && m.default_speed < 32, "default speed must be 1..31");
    require(m.default_bpm >= 32 && m.default_bpm <= 255, "default BPM must be 32..255");
    require(m.restart >= 0 && size_t(m.restart) < m.orders.size(), "restart position outside the song");
    for (uint8_t o : m.orders) require(o < m.patterns.size(), "order names a missing pattern");

    std::vector<uint8_t> out;
    put_text(out, "Extended Module: ", 17);
    put_text(out, m.name, 20);
    put8(out, 0x1A);
    put_text(out, m.tracker, 20);
    put16(out, 0x0104);
    // Counts from this field to the end of the order table: 4 + eight 16-bit fields + 256 = 276.
    put32(out, 276);
    put16(out, unsigned(m.orders.size()));
    put16(out, unsigned(m.restart));
    put16(out, unsigned(m.channels));
    put16(out, unsigned(m.patterns.size()));
    put16(out, unsigned(m.instruments.size()));
    put16(out, m.linear_frequencies ? 1 : 0);
    put16(out, unsigned(m.default_speed));
    put16(out, unsigned(m.default_bpm));
    // The table has 256 slots at any song length; the length written above tells how many count.
    for (size_t i = 0; i < 256; ++i) put8(out, i < m.orders.size() ? m.orders[i] : 0);
    for (const Pattern& p : m.patterns) put_pattern(out, p, m.channels);
    for (const Instrument& ins : m.instruments) put_instrument(out, ins);
    return out;
}

}  // namespace xm
