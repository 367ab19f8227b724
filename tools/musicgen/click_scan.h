// Clicks in rendered sound: a one-sample step of more than 0.12 of full scale that is
// twelve times the mean step of the 16 samples either side, as a note cut off without
// a ramp or a wave edge too steep for its pitch makes. Used by musiccheck and the tests.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace click_scan {

// Interleaved stereo floats at `rate`; the seconds of every click, in order.
inline std::vector<double> clicks(const std::vector<float>& pcm, int rate) {
    const std::size_t frames = pcm.size() / 2;
    const auto step = [&](std::size_t n, int ch) { return std::abs(double(pcm[2 * n + ch]) - pcm[2 * (n - 1) + ch]); };
    std::vector<double> at;
    for (int ch = 0; ch < 2; ++ch)
        for (std::size_t n = 17; n + 17 < frames; ++n) {
            const double s = step(n, ch);
            if (s <= 0.12) continue;
            double around = 0;
            for (std::size_t k = n - 16; k <= n + 16; ++k)
                if (k != n) around += step(k, ch);
            if (s > 12 * around / 32) at.push_back(double(n) / rate);
        }
    std::sort(at.begin(), at.end());
    return at;
}

}  // namespace click_scan
