// Display pacing against a fake display clock: the show's frames keep their own rate,
// and a display of another refresh shows at each refresh the newest finished frame.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/display/display_pacing.h"
#include "platform/display/frame_pacing.h"

namespace {

// Which of the first count frames at fps a display at mhz shows (virtual clock).
std::vector<bool> schedule(int fps, int64_t mhz, int count) {
    std::vector<bool> shown;
    for (int n = 0; n < count; ++n) shown.push_back(display_frame_shown(static_cast<uint64_t>(n), fps, mhz));
    return shown;
}

int count_shown(const std::vector<bool>& s) {
    int n = 0;
    for (bool b : s) n += b;
    return n;
}

TEST(DisplayPacing, SixtyHertzSkipsOneFrameInSevenSpreadEvenly) {
    const std::vector<bool> s = schedule(70, 60000, 700);
    EXPECT_EQ(count_shown(s), 600);
    // Exactly one skipped frame in every run of seven.
    for (size_t i = 0; i + 7 <= s.size(); i += 7) {
        int skipped = 0;
        for (size_t j = i; j < i + 7; ++j) skipped += !s[j];
        EXPECT_EQ(skipped, 1) << "frames " << i << " to " << i + 6;
    }
}

TEST(DisplayPacing, AsFastOrFasterDisplaysShowEveryFrame) {
    for (int64_t mhz : {70000, 75000, 120000, 144000, 0}) {
        SCOPED_TRACE(mhz);
        EXPECT_EQ(count_shown(schedule(70, mhz, 1000)), 1000);
    }
    // Unpaced shows are not scheduled.
    EXPECT_EQ(count_shown(schedule(0, 60000, 100)), 100);
}

TEST(DisplayPacing, FractionalRefreshesAndOtherShowRates) {
    // 59.94 Hz: 5994 refreshes in 100 s of 7000 frames, each showing a different frame.
    EXPECT_EQ(count_shown(schedule(70, 59940, 7000)), 5994);
    EXPECT_EQ(count_shown(schedule(35, 30000, 350)), 300);
    EXPECT_EQ(count_shown(schedule(100, 50000, 100)), 50);
}

// The window's decision on the wall clock: frames come at their turns, a vsync'd
// present returns at the refresh it waited for, and that refresh is the next phase.
TEST(DisplayPacing, WallClockDecisionFollowsAFakeDisplay) {
    struct {
        int fps;
        int64_t mhz;
        int64_t first_refresh_ns;   // the display's phase against the show's clock
        int frames, shown;
    } cases[] = {
        {70, 60000, 1000000, 700, 600},
        {70, 60000, 7000000, 700, 600},
        {70, 75000, 3000000, 700, 700},
        {70, 144000, 0, 700, 700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mhz);
        const int64_t frame_ns = 1000000000 / c.fps;
        const int64_t period_ns = 1000000000000 / c.mhz;
        int64_t last_refresh = c.first_refresh_ns - period_ns;
        int shown = 0;
        for (int n = 0; n < c.frames; ++n) {
            const int64_t now = int64_t{n} * 1000000000 / c.fps;
            if (!display_refresh_within(now, frame_ns, last_refresh, c.mhz)) continue;
            ++shown;
            // The present returns at the first refresh at or after now.
            const int64_t since = now - last_refresh;
            last_refresh += (since + period_ns - 1) / period_ns * period_ns;
            ASSERT_LT(last_refresh, now + frame_ns) << "frame " << n << " would hold up the show";
        }
        EXPECT_EQ(shown, c.shown);
    }
}

// The wall clock's turns at 10 ms: a frame up to four periods late is made up by the
// frames after it; one further behind takes its turn at once, and the turns that passed
// without a frame are dropped and counted.
TEST(FrameTurns, ALittleLateIsMadeUpFarLateDropsTheTurnsMissed) {
    using std::chrono::milliseconds;
    const std::chrono::steady_clock::time_point start{};
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(milliseconds(10));
    const struct {
        int now_ms, at_ms;
        uint64_t dropped;
    } steps[] = {
        {0, 0, 0},          // the first frame: now
        {3, 10, 0},         // early: waits for its turn
        {25, 20, 0},        // 5 ms late: shown at once, the next turn stays 10 ms on
        {26, 30, 0},        // made up
        {80, 40, 0},        // four periods late exactly: still made up
        {81, 50, 0},
        {82, 60, 0},
        {83, 70, 0},
        {84, 80, 0},
        {85, 90, 0},        // back on its turns
        {200, 200, 10},     // 100 ms behind its turn at 100: ten turns dropped
        {205, 210, 10},
        {1000, 1000, 88},   // 780 ms behind the turn at 220
    };
    frame_turns t;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.now_ms);
        EXPECT_EQ(t.take(start + milliseconds(s.now_ms), period), start + milliseconds(s.at_ms));
        EXPECT_EQ(t.dropped, s.dropped);
    }
}

}  // namespace
