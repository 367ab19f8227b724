// Presented frames are the show's clock. In a window they are held to a steady rate;
// headless, time is the frame count over the rate and nothing waits.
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
clock_type::time_point next_turn;
bool started = false;

// Holds each frame to its turn at --fps; falls behind rather than rushing to catch up.
void pace_wall() {
    auto period = std::chrono::duration_cast<clock_type::duration>(std::chrono::duration<double>(1.0 / g_options.fps));
    auto now = clock_type::now();
    if (!started) {
        started = true;
        next_turn = now;
        return;
    }
    next_turn += period;
    if (now < next_turn) {
        std::this_thread::sleep_until(next_turn);
    } else if (now - next_turn > 4 * period) {
        next_turn = now;   // fell far behind (a slow frame, a stall): don't rush to catch up
    }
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

void frame_clock_choose() {
    kind = g_options.headless ? &virtual_clock : g_options.fps > 0 ? &wall_clock : &unpaced_clock;
    started = false;
}

uint64_t frame_clock_presented() { return presented; }
int frame_clock_rate() { return g_options.fps > 0 ? g_options.fps : 70; }
bool frame_clock_virtual() { return chosen().virtual_time; }
void frame_clock_add_listener(frame_listener listener) { listeners.push_back(listener); }
void frame_clock_add_bracket(void (*begin)(), void (*end)()) { brackets.push_back({begin, end}); }

void frame_clock_begin() {
    for (const bracket& b : brackets)
        if (b.begin) b.begin();
}

void frame_clock_pace() { chosen().pace(); }

void frame_clock_resume() { started = false; }

uint64_t frame_clock_count_frame() { return ++presented; }

void frame_clock_notify(uint64_t n) {
    for (size_t i = 0; i < listeners.size(); ++i) listeners[i](n);
    for (const bracket& b : brackets)
        if (b.end) b.end();
}
