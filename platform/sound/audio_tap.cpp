// Fixed table of consumers: the audio thread reads it without a lock.
#include "platform/sound/audio_tap.h"

#include <atomic>

namespace {

constexpr int max_taps = 8;
std::atomic<audio_tap> taps[max_taps];
std::atomic<int> tap_count{0};

}  // namespace

void audio_tap_add(audio_tap consumer) {
    int n = tap_count.load();
    if (!consumer || n >= max_taps) return;
    taps[n].store(consumer);
    tap_count.store(n + 1);
}

void audio_tap_feed(const int16_t* samples, std::size_t frames, int rate, int channels) {
    const int n = tap_count.load();
    for (int i = 0; i < n; ++i)
        if (audio_tap t = taps[i].load()) t(samples, frames, rate, channels);
}
