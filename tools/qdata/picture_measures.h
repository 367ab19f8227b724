// Figures that say how a picture reads, used on contact sheets and by the data tests:
// colourfulness (Hasler and Suesstrunk's measure: about 0 for grey, 30 to 60 for a
// lively photograph), the share of channel bytes at 0 (black) and at 255 (clipped),
// apart, since dark ground is often meant and burnt-out light seldom is.
#pragma once
#include <cmath>
#include <cstddef>

struct picture_measures {
    double colourfulness = 0;
    double black = 0;       // 0..1, channel bytes at 0
    double clipped = 0;     // 0..1, channel bytes at 255
    double mean = 0;        // mean of all channel bytes
};

// n pixels, channel k of pixel i at c[k][i * stride].
inline picture_measures measure_picture(const unsigned char* r, const unsigned char* g, const unsigned char* b,
                                        std::size_t n, std::size_t stride) {
    picture_measures m;
    if (n == 0) return m;
    double srg = 0, syb = 0, srg2 = 0, syb2 = 0, sum = 0;
    std::size_t black = 0, clipped = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int R = r[i * stride], G = g[i * stride], B = b[i * stride];
        const double rg = R - G, yb = 0.5 * (R + G) - B;
        srg += rg;
        syb += yb;
        srg2 += rg * rg;
        syb2 += yb * yb;
        sum += R + G + B;
        for (int v : {R, G, B}) {
            black += v == 0;
            clipped += v == 255;
        }
    }
    const double mrg = srg / n, myb = syb / n;
    const double vrg = srg2 / n - mrg * mrg, vyb = syb2 / n - myb * myb;
    m.colourfulness = std::sqrt(std::fmax(0.0, vrg) + std::fmax(0.0, vyb)) + 0.3 * std::sqrt(mrg * mrg + myb * myb);
    m.black = static_cast<double>(black) / (3.0 * n);
    m.clipped = static_cast<double>(clipped) / (3.0 * n);
    m.mean = sum / (3.0 * n);
    return m;
}
