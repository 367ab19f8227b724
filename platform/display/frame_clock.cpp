// Presented frames are the show's clock. In a window they are held to a steady rate;
// headless, time is the frame count over the rate and nothing waits.
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/display/frame_clock.h"

#include "platform/command/options.h"
#include "platform/display/frame_pacing.h"

namespace {

using clock_type = std::chrono::steady_clock;
uint64_t presented = 0;
std::vector<frame_listener> listeners;
struct bracket {
    void (*begin)();
    void (*end)();
};
std::vector<bracket> brackets;
std::vector<void (*)()> thaw_listeners;
frame_turns turns;
frame_music_turn music_turn = nullptr;

// Asks the music for the next frame's turn and sleeps until it comes.
bool pace_music() {
    int64_t wait_ns = 0;
    if (!music_turn || !music_turn(presented + 1, wait_ns)) return false;
    // Looks again after a while: the music's clock is an estimate it may correct.
    constexpr int64_t most_ns = 20000000;
    while (wait_ns > 0) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(std::min(wait_ns, most_ns)));
        if (!music_turn(presented + 1, wait_ns)) break;
    }
    turns.started = false;   // when the music stops, the wall clock takes over from that frame
    return true;
}

void pace_wall() {
    if (pace_music()) return;
    auto period = std::chrono::duration_cast<clock_type::duration>(std::chrono::duration<double>(1.0 / g_options.fps));
    const auto now = clock_type::now();
    const auto at = turns.take(now, period);
    if (now < at) std::this_thread::sleep_until(at);
}

void pace_none() {}

// The kinds of clock, one chosen at start-up.
struct clock_kind {
    bool virtual_time;   // show time is frames over the rate, exactly
    void (*pace)();
};
const clock_kind virtual_clock{true, pace_none};
const clock_kind wall_clock{false, pace_wall};
const clock_kind unpaced_clock{false, pace_none};
const clock_kind* kind = nullptr;

const clock_kind& chosen() {
    if (!kind) frame_clock_choose();
    return *kind;
}

}  // namespace

frame_turns::time_point frame_turns::take(time_point now, std::chrono::steady_clock::duration period) {
    if (!started) {
        started = true;
        next = now;
        return now;
    }
    next += period;
    if (now - next > 4 * period) {
        dropped += static_cast<uint64_t>((now - next) / period);
        next = now;   // fell far behind (a slow frame, a stall): don't rush to catch up
    }
    return next;
}

uint64_t frame_clock_dropped() { return turns.dropped; }
void frame_clock_count_dropped(uint64_t frames) { turns.dropped += frames; }

void frame_clock_choose() {
    kind = g_options.headless ? &virtual_clock : g_options.fps > 0 ? &wall_clock : &unpaced_clock;
    turns.started = false;
}

uint64_t frame_clock_presented() { return presented; }
int frame_clock_rate() { return g_options.fps > 0 ? g_options.fps : 70; }
bool frame_clock_virtual() { return chosen().virtual_time; }
void frame_clock_add_listener(frame_listener listener) { listeners.push_back(listener); }
void frame_clock_follow_music(frame_music_turn turn) { music_turn = turn; }
void frame_clock_add_bracket(void (*begin)(), void (*end)()) { brackets.push_back({begin, end}); }
void frame_clock_on_thaw(void (*thawed)()) { thaw_listeners.push_back(thawed); }

void frame_clock_thawed() {
    for (void (*thawed)() : thaw_listeners) thawed();
}

void frame_clock_begin() {
    for (const bracket& b : brackets)
        if (b.begin) b.begin();
}

void frame_clock_pace() { chosen().pace(); }

void frame_clock_resume() { turns.started = false; }

uint64_t frame_clock_count_frame() { return ++presented; }

void frame_clock_notify(uint64_t n) {
    for (size_t i = 0; i < listeners.size(); ++i) listeners[i](n);
    for (const bracket& b : brackets)
        if (b.end) b.end();
}
