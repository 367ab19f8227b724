// The song without mixing: every sync at the sample where mixing finds its row, through
// tempo and speed changes, pattern delays, breaks and jumps, and after a seek.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "platform/sound/midas_song.h"
#include "xm_fixture.h"

namespace {

using heard = std::vector<std::tuple<unsigned, unsigned, unsigned, uint64_t>>;   // value, order, row, frame

void collect(const midas_event& e, void* user) { static_cast<heard*>(user)->emplace_back(e.value, e.order, e.row, e.frame); }

void w(xm_song& s, int p, int row, int ch, uint8_t param) {
    s.patterns[static_cast<size_t>(p)].at(row, ch).effect = xm_effect_w;
    s.patterns[static_cast<size_t>(p)].at(row, ch).param = param;
}

void fx(xm_song& s, int p, int row, int ch, uint8_t effect, uint8_t param) {
    s.patterns[static_cast<size_t>(p)].at(row, ch).effect = effect;
    s.patterns[static_cast<size_t>(p)].at(row, ch).param = param;
}

// Rows of every kind of timing: odd tempos (samples per tick rounded down), speed and
// tempo changes, a pattern delay, a break into the middle of a pattern, a jump.
xm_song timing_song() {
    xm_song s;
    s.bpm = 127;
    s.speed = 5;
    s.orders = {0, 1, 2};
    s.patterns = {xm_pattern(), xm_pattern(), xm_pattern()};
    w(s, 0, 0, 0, 0x99);
    fx(s, 0, 1, 1, 0x0F, 97);   // tempo 97
    w(s, 0, 3, 0, 0x99), w(s, 0, 3, 1, 0x42);
    fx(s, 0, 5, 1, 0x0F, 3);    // speed 3
    fx(s, 0, 6, 1, 0x0E, 0xE5);   // row delay of 5 rows' worth of ticks
    w(s, 0, 7, 0, 0x99);
    fx(s, 0, 9, 1, 0x0D, 0x10);   // break to row 10 of the next pattern
    w(s, 1, 4, 0, 0x99);          // skipped by the break
    fx(s, 1, 10, 1, 0x0F, 251);
    w(s, 1, 12, 0, 0x01);
    fx(s, 1, 13, 1, 0x0B, 0x02);  // jump to order 2
    w(s, 2, 2, 0, 0x99);
    fx(s, 2, 3, 1, 0x0F, 33);
    w(s, 2, 15, 1, 0x99);
    return s;
}

// Mixing one frame at a time: each sync at the exact sample its row starts on.
heard mixed(const xm_song& song, int rate, int seek_cue = 0) {
    auto bytes = xm_write(song);
    midas_module* m = midas_module_load(bytes.data(), bytes.size());
    EXPECT_NE(m, nullptr);
    heard h;
    if (!m) return h;
    auto s = midas_song_mixed(m, rate, false);
    if (seek_cue > 0) {
        int order = 0, row = 0, on_row = 0;
        EXPECT_TRUE(midas_find_sync(m, 0x99, seek_cue, order, row, on_row));
        s->seek(order, row, 0x99, on_row);
    }
    int16_t frame[2];
    for (uint64_t i = 0; i < 40ull * static_cast<uint64_t>(rate); ++i) s->advance(frame, 1, collect, &h);
    midas_module_free(m);
    return h;
}

heard timed(const xm_song& song, int rate, int seek_cue = 0) {
    auto bytes = xm_write(song);
    midas_module* m = midas_module_load(bytes.data(), bytes.size());
    EXPECT_NE(m, nullptr);
    heard h;
    if (!m) return h;
    auto s = midas_song_timed(m, rate);
    EXPECT_NE(s, nullptr);
    if (s) {
        if (seek_cue > 0) {
            int order = 0, row = 0, on_row = 0;
            EXPECT_TRUE(midas_find_sync(m, 0x99, seek_cue, order, row, on_row));
            s->seek(order, row, 0x99, on_row);
        }
        // Uneven blocks: a sync is reported in the block holding its row's start.
        for (uint64_t done = 0, k = 0; done < 40ull * static_cast<uint64_t>(rate); ++k) {
            const uint64_t to_next = static_cast<uint64_t>(s->frames_to_next_sync());
            const std::size_t n = k % 3 == 0 && to_next > 0 ? static_cast<std::size_t>(to_next) : 777 + k % 5;
            const std::size_t before = h.size();
            s->advance(nullptr, n, collect, &h);
            // Moving on exactly to the next sync stops short of it.
            if (k % 3 == 0 && to_next > 0) {
                EXPECT_EQ(h.size(), before);
            }
            done += n;
        }
    }
    midas_module_free(m);
    return h;
}

TEST(SoundSong, TimedSyncsFallOnTheSamplesMixingFindsThem) {
    for (int rate : {48000, 44100, 22050}) {
        SCOPED_TRACE(rate);
        const heard want = mixed(timing_song(), rate);
        ASSERT_EQ(want.size(), 7u);
        EXPECT_EQ(timed(timing_song(), rate), want);
    }
}

TEST(SoundSong, TimedSeekGoesOnFromTheCue) {
    // The second cue shares its row with a 0x42: that one is still to come.
    const heard want = mixed(timing_song(), 48000, 2);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(std::get<0>(want[0]), 0x42u);
    EXPECT_EQ(timed(timing_song(), 48000, 2), want);
    EXPECT_EQ(timed(timing_song(), 48000, 5), mixed(timing_song(), 48000, 5));
}

TEST(SoundSong, PatternLoopsAreLeftToMixing) {
    xm_song s;
    fx(s, 0, 2, 0, 0x0E, 0x60);
    fx(s, 0, 5, 0, 0x0E, 0x61);
    w(s, 0, 3, 1, 0x99);
    auto bytes = xm_write(s);
    midas_module* m = midas_module_load(bytes.data(), bytes.size());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(midas_song_timed(m, 48000), nullptr);
    midas_module_free(m);

    xm_song plain;   // a loop start alone loops nothing
    fx(plain, 0, 2, 0, 0x0E, 0x60);
    w(plain, 0, 3, 1, 0x99);
    EXPECT_EQ(timed(plain, 48000), mixed(plain, 48000));
}

}  // namespace
