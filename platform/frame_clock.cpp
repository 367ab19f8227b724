// Presented frames are the show's clock. In a window they are held to a steady rate;
// headless, time is the frame count over the rate and nothing waits.
#include <chrono>
#include <thread>
#include <vector>

#include "platform/frame_clock.h"
#include "platform/frame_pacing.h"
#include "platform/options.h"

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

}  // namespace

uint64_t frame_clock_presented() { return presented; }
int frame_clock_rate() { return g_options.fps > 0 ? g_options.fps : 70; }
bool frame_clock_virtual() { return g_options.headless; }
void frame_clock_add_listener(frame_listener listener) { listeners.push_back(listener); }
void frame_clock_add_bracket(void (*begin)(), void (*end)()) { brackets.push_back({begin, end}); }

void frame_clock_begin() {
    for (const bracket& b : brackets)
        if (b.begin) b.begin();
}

void frame_clock_pace() {
    if (g_options.headless || g_options.fps <= 0) return;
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

void frame_clock_resume() { started = false; }

uint64_t frame_clock_count_frame() { return ++presented; }

void frame_clock_pause(bool paused) {
    if (!paused) started = false;
}

void frame_clock_notify(uint64_t n) {
    for (size_t i = 0; i < listeners.size(); ++i) listeners[i](n);
    for (const bracket& b : brackets)
        if (b.end) b.end();
}
