// The sound kit: the sync scan, sync timing on the virtual clock, play-once, and the
// program's cue counting.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "main/music.h"
#include "platform/command/options.h"
#include "platform/sound/midas.h"
#include "platform/sound/midas_clock.h"
#include "platform/sound/midas_player.h"
#include "temp_dir.h"
#include "xm_fixture.h"

namespace {

using sync_list = std::vector<std::tuple<unsigned, unsigned, unsigned>>;   // value, order, row

// Fits the callback slot of render: user carries the sync_list, so that list must still be alive
// during each render call it was passed to. Entries land in the order they fire, and duplicates
// are kept.
void collect(const midas_event& e, void* user) {
    static_cast<sync_list*>(user)->emplace_back(e.value, e.order, e.row);
}

// Renders the whole song (and a second past its end) and returns the syncs in order.
sync_list play_through(const xm_song& song, std::vector<int16_t>* samples = nullptr) {
    auto bytes = xm_write(song);
    midas_module* m = midas_module_load(bytes.data(), bytes.size());
    EXPECT_NE(m, nullptr);
    sync_list syncs;
    // A failed load has already been reported by the EXPECT above. The ASSERT macros cannot be
    // used in a function that returns a value, so an empty list goes back instead.
    if (!m) return syncs;
    midas_player player(m, 48000, false);
    std::vector<int16_t> block(2 * 777);   // odd block size: chunks must not depend on it
    while (!player.finished()) {
        player.render(block.data(), 777, collect, &syncs);
        // Whole blocks are appended, so the sample count is a multiple of 1554 and the last block
        // may reach past the song's end. Two songs of equal length therefore give vectors of equal
        // size.
        if (samples) samples->insert(samples->end(), block.begin(), block.end());
    }
    // 62 blocks of 777 frames are 48174 frames, just over a second at 48 kHz. Syncs are still
    // collected here but samples are not, so a song that wrapped round would show up as extra
    // entries in the list.
    for (int i = 0; i < 62; ++i) player.render(block.data(), 777, collect, &syncs);
    midas_module_free(m);
    return syncs;
}

TEST(SoundSync, ScanFindsEveryWInChannelOrder) {
    auto bytes = xm_write(cue_song());
    midas_module* m = midas_module_load(bytes.data(), bytes.size());
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->cells.size(), 4u);
    EXPECT_EQ(m->cells[0].row, 4);
    EXPECT_EQ(m->cells[1].value, 0x01u);
    // Two cells share row 12. The one on channel 1 must come last, which pins the channel order
    // within a row.
    EXPECT_EQ(m->cells[3].channel, 1);
    midas_module_free(m);

    EXPECT_EQ(play_through(cue_song()), (sync_list{{0x99, 0, 4}, {0x01, 0, 8}, {0x99, 0, 12}, {0x99, 0, 12}}));
}

TEST(SoundSync, SyncCellsAreInaudible) {
    xm_song plain = cue_song();
    // The parameter has to be cleared with the effect: in an XM cell, effect 0 with a nonzero
    // parameter is an arpeggio, which would change the sound of the plain song.
    for (xm_cell& c : plain.patterns[0].cells)
        if (c.effect == xm_effect_w) c.effect = c.param = 0;
    std::vector<int16_t> with, without;
    play_through(cue_song(), &with);
    // The empty list proves that no W cell was left in the plain song.
    EXPECT_TRUE(play_through(plain, &without).empty());
    ASSERT_GT(with.size(), 48000u);
    EXPECT_EQ(with, without);
    // Two silent renders would also be equal, so at least one sample has to be nonzero.
    bool sound = false;
    for (int16_t v : with) sound |= v != 0;
    EXPECT_TRUE(sound);
}

TEST(SoundSync, RowsReachedAgainFireAgain) {
    // Row 0 loops onto itself twice (E62 with the loop start at the pattern's first row):
    // its W is heard three times. Rows 2..5 loop once (E60 .. E61): the W on row 3 is
    // heard twice.
    xm_song s;
    s.channels = 3;
    s.patterns[0] = xm_pattern(12, 3);
    xm_pattern& p = s.patterns[0];
    // The high digit of an E effect's parameter selects the command and the low digit is its
    // argument: 0x62 is a loop (6) repeated twice, 0x60 marks a loop start, 0x61 jumps back once.
    p.at(0, 1) = {0, 0, 0, 0x0E, 0x62};
    p.at(0, 2) = {0, 0, 0, xm_effect_w, 0x42};
    p.at(2, 0) = {0, 0, 0, 0x0E, 0x60};
    p.at(5, 0) = {0, 0, 0, 0x0E, 0x61};
    p.at(3, 2) = {0, 0, 0, xm_effect_w, 0x99};
    EXPECT_EQ(play_through(s), (sync_list{{0x42, 0, 0}, {0x42, 0, 0}, {0x42, 0, 0}, {0x99, 0, 3}, {0x99, 0, 3}}));
}

// The W sits on row 0, the first row a restarting song would play again. One entry after
// play_through's extra second means the song did not start over.
TEST(SoundSync, SongPlaysOnceWithoutFalseSyncAtTheEnd) {
    xm_song s;
    s.patterns[0].at(0, 0) = {0, 0, 0, xm_effect_w, 0x99};
    EXPECT_EQ(play_through(s), (sync_list{{0x99, 0, 0}}));
}

TEST(SoundSync, MalformedModulesAreRejected) {
    auto bytes = xm_write(cue_song());
    EXPECT_EQ(midas_module_load(nullptr, 0), nullptr);
    // 40 bytes keep the XM signature but end inside the fixed header, so the length has to be
    // checked as well as the text.
    EXPECT_EQ(midas_module_load(bytes.data(), 40), nullptr);
    // Long enough for a header, so here the content must cause the rejection, not the size.
    std::vector<unsigned char> junk(4096, 0x5A);
    EXPECT_EQ(midas_module_load(junk.data(), junk.size()), nullptr);
    EXPECT_EQ(MIDASloadModule("/nonexistent/quillon.xm"), nullptr);
}

// Globals, because the callback that record stands in for takes no user pointer.
std::vector<std::pair<uint64_t, unsigned>> headless_calls;   // presented frame, row
uint64_t current_frame = 0;
// Notes each sync, whatever its value, then hands it on to MIDAScallback so that the effect
// counter moves too.
void record(unsigned value, unsigned, unsigned row) {
    headless_calls.emplace_back(current_frame, row);
    MIDAScallback(value, 0, row);
}

TEST(SoundKit, HeadlessSyncsArriveAtFixedFrames) {
    const temp_dir dir("quillon-sound");
    const std::string path = dir.at("cues.xm");
    {
        auto bytes = xm_write(cue_song());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    g_options.headless = true;
    g_options.fps = 70;
    // The second run must give the same frames as the first, so nothing from one start may leak
    // into the next.
    for (int run = 0; run < 2; ++run) {
        headless_calls.clear();
        // The counter is not reset between runs, so only its growth is compared.
        const int before = curr_effect.load();
        ASSERT_NE(MIDASstartup(), 0);
        ASSERT_NE(MIDASdetectSoundCard(), 0);
        ASSERT_NE(MIDASconfig(), 0);
        MIDASinit();
        module = MIDASloadModule(path.c_str());
        ASSERT_NE(module, nullptr);
        pHandle = MIDASplayModule(module, 0);
        MIDASsetMusicSyncCallback(pHandle, record);
        // The loop counter is the global itself, so record sees the frame being presented when a
        // sync fires.
        for (current_frame = 1; current_frame <= 400; ++current_frame) midas_on_frame(current_frame);
        MIDASstopModule(pHandle);
        MIDASfreeModule(module);
        MIDASclose();
        // Row r starts at sample 5760 r (speed 6, 125 BPM, 48 kHz); it fires after the
        // first frame n whose time n / 70 s reaches past it.
        EXPECT_EQ(headless_calls, (std::vector<std::pair<uint64_t, unsigned>>{{34, 4}, {68, 8}, {101, 12}, {101, 12}}))
            << "run " << run;
        // Four syncs arrive but the counter grows by three, since the 0x01 on row 8 is no cue.
        EXPECT_EQ(curr_effect.load() - before, 3);
    }
}

TEST(SoundKit, PausedMusicHoldsTheNextCueBack) {
    // Paused after frame 20 for 40 presented frames (redraws): the cue of row 4 (frame 34
    // unpaused) comes 40 frames later; paused without redraws, it keeps its frame.
    const temp_dir dir("quillon-sound");
    const std::string path = dir.at("cues.xm");
    {
        auto bytes = xm_write(cue_song());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    g_options.headless = true;
    g_options.fps = 70;
    for (const uint64_t redraws : {uint64_t{40}, uint64_t{0}}) {
        headless_calls.clear();
        MIDASstartup();
        MIDASinit();
        module = MIDASloadModule(path.c_str());
        ASSERT_NE(module, nullptr);
        pHandle = MIDASplayModule(module, 0);
        MIDASsetMusicSyncCallback(pHandle, record);
        for (current_frame = 1; current_frame <= 20; ++current_frame) midas_on_frame(current_frame);
        EXPECT_EQ(MIDASpauseMusic(1), 1);
        EXPECT_EQ(MIDASpauseMusic(1), 1);   // twice is once
        // The frame number goes on through the pause. With 40 redraws, frames 21 to 60 pass
        // without music, and the 14 frames still missing end at 74, which is 34 + 40.
        for (uint64_t k = 0; k < redraws; ++k, ++current_frame) midas_on_frame(current_frame);
        EXPECT_EQ(MIDASpauseMusic(0), 0);
        for (; current_frame <= 200; ++current_frame) midas_on_frame(current_frame);
        MIDASstopModule(pHandle);
        MIDASfreeModule(module);
        MIDASclose();
        ASSERT_FALSE(headless_calls.empty());
        EXPECT_EQ(headless_calls[0], (std::pair<uint64_t, unsigned>{34 + redraws, 4})) << redraws << " redraws";
    }
}

TEST(SoundKit, VolumeStepsClampAndUnmute) {
    EXPECT_EQ(MIDASsetVolume(250), 100);
    EXPECT_EQ(MIDASsetVolume(-3), 0);
    EXPECT_EQ(MIDASsetVolume(45), 45);
    // One step is ten points: 45 becomes 35, and nine steps down from there stop at 0.
    EXPECT_EQ(MIDASchangeVolume(-1), 35);
    EXPECT_EQ(MIDASchangeVolume(-9), 0);
    MIDASsetMute(1);
    EXPECT_EQ(MIDASgetMute(), 1);
    // Two steps up from 0 give 20, and changing the volume also lifts the mute.
    EXPECT_EQ(MIDASchangeVolume(+2), 20);
    EXPECT_EQ(MIDASgetMute(), 0);
    EXPECT_EQ(MIDASchangeVolume(+100), 100);
}

TEST(SoundKit, WavIsTheMusicAsHeard) {
    const temp_dir dir("quillon-sound");
    const std::string xm = dir.at("cues.xm");
    const std::string wav = dir.at("heard.wav");
    auto bytes = xm_write(cue_song());
    std::ofstream(xm, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
    g_options.headless = true;
    g_options.fps = 70;
    g_options.wav = wav;
    g_options.volume = 30;   // the listener's volume is not the recording's
    MIDASstartup();
    MIDASinit();
    // Muted as well as turned down: neither may reach the recording.
    MIDASsetMute(1);
    MIDASmodule m = MIDASloadModule(xm.c_str());
    ASSERT_NE(m, nullptr);
    MIDASplayModule(m, 0);
    for (uint64_t n = 1; n <= 70; ++n) midas_on_frame(n);   // one second
    MIDASstopModule(1);
    MIDASfreeModule(m);
    MIDASclose();
    // g_options and the mute state are shared by the tests in this process, so they are put back.
    g_options.wav.clear();
    g_options.volume = 100;
    MIDASsetMute(0);

    std::ifstream f(wav, std::ios::binary);
    std::vector<unsigned char> w((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // A 44-byte header, then one second of 48000 frames with two 16-bit samples, 4 bytes a frame.
    ASSERT_EQ(w.size(), 44u + 48000u * 4u);
    // Little-endian. The top byte is widened to unsigned before the shift, so a set high bit
    // cannot land in an int's sign bit.
    auto u32 = [&](std::size_t at) { return w[at] | w[at + 1] << 8 | w[at + 2] << 16 | uint32_t{w[at + 3]} << 24; };
    EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
    // Standard WAV header offsets: 24 holds the sample rate, 40 the size of the data, 22 the
    // channel count and 34 the bits per sample.
    EXPECT_EQ(u32(24), 48000u);
    EXPECT_EQ(u32(40), 48000u * 4u);
    EXPECT_EQ(w[22], 2);
    EXPECT_EQ(w[34], 16);

    std::vector<int16_t> direct;
    xm_song s = cue_song();
    // The reference is rendered in blocks of 777 while the recording advanced by presented frames,
    // so equal samples also show that the division into chunks does not matter.
    play_through(s, &direct);
    for (std::size_t i = 0; i < 48000 * 2; ++i)
        ASSERT_EQ(static_cast<int16_t>(w[44 + 2 * i] | w[45 + 2 * i] << 8), direct[i]) << "sample " << i;
}

TEST(SoundKit, OnlyCueValueAdvancesTheEffect) {
    const int before = curr_effect.load();
    MIDAScallback(0x01, 0, 0);
    MIDAScallback(0xFF, 3, 7);
    MIDAScallback(0x00, 0, 0);
    EXPECT_EQ(curr_effect.load(), before);
    // 153 is 0x99, the cue value. The order and row differ from the calls above and play no part.
    MIDAScallback(153, 9, 63);
    EXPECT_EQ(curr_effect.load(), before + 1);
}

}  // namespace
