// A tiny XM writer for tests: one looping square-wave instrument, patterns of plain
// 5-byte cells, so a test can place sync commands (effect W = 0x20) exactly.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct xm_cell {
    uint8_t note = 0, instrument = 0, volume = 0, effect = 0, param = 0;
};

struct xm_pattern {
    int rows = 16;
    int channels = 2;
    std::vector<xm_cell> cells = std::vector<xm_cell>(static_cast<std::size_t>(rows * channels));
    xm_pattern(int r = 16, int c = 2) : rows(r), channels(c), cells(static_cast<std::size_t>(r * c)) {}
    xm_cell& at(int row, int channel) { return cells[static_cast<std::size_t>(row * channels + channel)]; }
};

struct xm_song {
    int channels = 2;
    int speed = 6;
    int bpm = 125;
    std::vector<uint8_t> orders{0};
    std::vector<xm_pattern> patterns{xm_pattern()};
};

constexpr uint8_t xm_effect_w = 0x20;

inline std::vector<unsigned char> xm_write(const xm_song& song) {
    std::vector<unsigned char> f;
    auto u8 = [&](unsigned v) { f.push_back(static_cast<unsigned char>(v)); };
    auto u16 = [&](unsigned v) { u8(v & 255), u8((v >> 8) & 255); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    auto text = [&](const std::string& s, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) u8(i < s.size() ? static_cast<unsigned char>(s[i]) : ' ');
    };
    text("Extended Module: ", 17);
    text("quillon test", 20);
    u8(0x1A);
    text("FastTracker v2.00", 20);
    u16(0x0104);
    u32(276);
    u16(static_cast<unsigned>(song.orders.size()));
    u16(0);
    u16(static_cast<unsigned>(song.channels));
    u16(static_cast<unsigned>(song.patterns.size()));
    u16(1);   // instruments
    u16(1);   // linear frequencies
    u16(static_cast<unsigned>(song.speed));
    u16(static_cast<unsigned>(song.bpm));
    for (int i = 0; i < 256; ++i) u8(i < static_cast<int>(song.orders.size()) ? song.orders[static_cast<std::size_t>(i)] : 0);
    for (const xm_pattern& p : song.patterns) {
        u32(9);
        u8(0);
        u16(static_cast<unsigned>(p.rows));
        u16(static_cast<unsigned>(p.rows * p.channels * 5));
        for (const xm_cell& c : p.cells) u8(c.note), u8(c.instrument), u8(c.volume), u8(c.effect), u8(c.param);
    }
    // Instrument 1: one 8-bit sample, a looping square wave of 32 bytes.
    const std::size_t start = f.size();
    u32(263);
    text("square", 22);
    u8(0);
    u16(1);
    u32(40);
    for (int i = 0; i < 96; ++i) u8(0);
    for (int i = 0; i < 48 + 48; ++i) u8(0);
    while (f.size() < start + 263) u8(0);
    const int length = 32;
    u32(length);
    u32(0);
    u32(length);
    u8(64);     // volume
    u8(0);      // finetune
    u8(1);      // forward loop, 8-bit
    u8(128);    // panning
    u8(0);      // relative note
    u8(0);
    text("square", 22);
    int previous = 0;
    for (int i = 0; i < length; ++i) {
        int s = i < length / 2 ? 100 : -100;
        u8(static_cast<unsigned>((s - previous) & 255));
        previous = s;
    }
    return f;
}

// W99 on row 4, W01 on row 8, two W99 on row 12, a note on row 0 so there is sound
// (speed 6, 125 BPM: row r starts at sample 5760 r at 48 kHz).
inline xm_song cue_song() {
    xm_song s;
    xm_pattern& p = s.patterns[0];
    p.at(0, 0) = {49, 1, 0, 0, 0};
    p.at(4, 0).effect = xm_effect_w, p.at(4, 0).param = 0x99;
    p.at(8, 1).effect = xm_effect_w, p.at(8, 1).param = 0x01;
    p.at(12, 0).effect = xm_effect_w, p.at(12, 0).param = 0x99;
    p.at(12, 1).effect = xm_effect_w, p.at(12, 1).param = 0x99;
    return s;
}
