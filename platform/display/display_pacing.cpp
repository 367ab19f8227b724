#include "platform/display/display_pacing.h"

namespace {

uint64_t shown = 0, skipped = 0;
int64_t refresh = 0;

}  // namespace

bool display_frame_shown(uint64_t n, int fps, int64_t refresh_mhz) {
    if (fps <= 0 || refresh_mhz <= 0) return true;
    // Refresh k is at k * 1000 / refresh_mhz seconds; the first at or after n / fps is
    // k = ceil(n * refresh_mhz / (fps * 1000)), inside the turn when before (n + 1) / fps.
    const uint64_t per_second = static_cast<uint64_t>(fps) * 1000;
    const uint64_t r = static_cast<uint64_t>(refresh_mhz);
    const uint64_t k = (n * r + per_second - 1) / per_second;
    return k * per_second < (n + 1) * r;
}

bool display_refresh_within(int64_t now_ns, int64_t frame_ns, int64_t last_refresh_ns, int64_t refresh_mhz) {
    if (refresh_mhz <= 0) return true;
    const int64_t period_ns = 1000000000000 / refresh_mhz;
    if (period_ns <= 0 || now_ns < last_refresh_ns) return true;
    const int64_t since = now_ns - last_refresh_ns;
    const int64_t next = last_refresh_ns + (since + period_ns - 1) / period_ns * period_ns;
    return next < now_ns + frame_ns;
}

void display_count(bool s) { ++(s ? shown : skipped); }
uint64_t display_frames_shown() { return shown; }
uint64_t display_frames_skipped() { return skipped; }
int64_t display_refresh_mhz() { return refresh; }
void display_set_refresh_mhz(int64_t mhz) { refresh = mhz; }
