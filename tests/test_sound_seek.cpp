// Seeking to a cue: the N-th W99 found in play order (through pattern breaks and
// position jumps), and play resumed there without reporting it again.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "platform/sound/midas_player.h"
#include "xm_fixture.h"

namespace {

// Orders 0, 2, 1: pattern 0 breaks (D04) into row 4 of pattern 2, whose row 8 jumps
// (B02) to order 2 = pattern 1. Rows 0-3 of pattern 2 and the rest of it are never
// played, so their W99s must not count.
xm_song jumping_song() {
    xm_song s;
    s.orders = {0, 2, 1};
    s.patterns = {xm_pattern(), xm_pattern(), xm_pattern()};
    auto w = [&](int p, int row, int ch, uint8_t param) {
        s.patterns[static_cast<size_t>(p)].at(row, ch).effect = xm_effect_w;
        s.patterns[static_cast<size_t>(p)].at(row, ch).param = param;
    };
    w(0, 2, 0, 0x99);                                              // cue 1
    s.patterns[0].at(6, 1).effect = 0x0D, s.patterns[0].at(6, 1).param = 0x04;
    w(2, 1, 0, 0x99);                                              // skipped by the break
    w(2, 5, 0, 0x99), w(2, 5, 1, 0x99);                            // cues 2 and 3
    s.patterns[2].at(8, 1).effect = 0x0B, s.patterns[2].at(8, 1).param = 0x02;
    w(2, 12, 0, 0x99);                                             // skipped by the jump
    w(1, 3, 1, 0x01);                                              // another value
    w(1, 9, 0, 0x99);                                              // cue 4
    return s;
}

TEST(SoundSeek, CuesAreFoundInPlayOrder) {
    auto bytes = xm_write(jumping_song());
    midas_module* m = midas_module_load(bytes.data(), bytes.size());
    ASSERT_NE(m, nullptr);
    struct {
        int count, order, row, on_row;
    } cases[] = {{1, 0, 2, 1}, {2, 1, 5, 1}, {3, 1, 5, 2}, {4, 2, 9, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        int order = -1, row = -1, on_row = -1;
        ASSERT_TRUE(midas_find_sync(m, 0x99, c.count, order, row, on_row));
        EXPECT_EQ(std::tie(order, row, on_row), std::tie(c.order, c.row, c.on_row));
    }
    int order = 0, row = 0, on_row = 0;
    EXPECT_FALSE(midas_find_sync(m, 0x99, 5, order, row, on_row));
    EXPECT_FALSE(midas_find_sync(m, 0x99, 0, order, row, on_row));
    EXPECT_TRUE(midas_find_sync(m, 0x01, 1, order, row, on_row));
    midas_module_free(m);
}

TEST(SoundSeek, JumpBackEndsTheSearch) {
    xm_song s;   // one pattern that jumps to itself: a song without end, and without W99
    s.patterns[0].at(15, 0).effect = 0x0B;
    auto bytes = xm_write(s);
    midas_module* m = midas_module_load(bytes.data(), bytes.size());
    ASSERT_NE(m, nullptr);
    int order = 0, row = 0, on_row = 0;
    EXPECT_FALSE(midas_find_sync(m, 0x99, 1, order, row, on_row));
    midas_module_free(m);
}

void collect(const midas_event& e, void* user) {
    auto* out = static_cast<std::vector<std::tuple<unsigned, unsigned, unsigned>>*>(user);
    out->emplace_back(e.value, e.order, e.row);
}

TEST(SoundSeek, PlayResumesAtTheCueWithoutReportingIt) {
    auto bytes = xm_write(jumping_song());
    midas_module* m = midas_module_load(bytes.data(), bytes.size());
    ASSERT_NE(m, nullptr);
    midas_player player(m, 48000, false);
    std::vector<int16_t> block(2 * 480);
    std::vector<std::tuple<unsigned, unsigned, unsigned>> heard;
    player.render(block.data(), 480, collect, &heard);   // a little of the start first
    // Cue 2 is the first of two on its row: the second one is still to come.
    int order = 0, row = 0, on_row = 0;
    ASSERT_TRUE(midas_find_sync(m, 0x99, 2, order, row, on_row));
    player.seek(order, row, 0x99, on_row);
    for (int i = 0; i < 2000 && !player.finished(); ++i) player.render(block.data(), 480, collect, &heard);
    using t = std::tuple<unsigned, unsigned, unsigned>;
    EXPECT_EQ(heard, (std::vector<t>{{0x99, 1, 5}, {0x01, 2, 3}, {0x99, 2, 9}}));
    midas_module_free(m);
}

}  // namespace
