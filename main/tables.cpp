// The shared precomputed tables. Built once in double precision with pi written as
// 3.141592, each formula evaluated in the order written and truncated toward zero:
// several entries land on exact ties, so the order matters.
#include <cmath>

#include "main/preload.h"
#include "main/shared_tables.h"

namespace {

constexpr double pi = 3.141592;
constexpr double twopi = 6.283184;
// Maps half a turn to 128 steps, so a full turn fills one byte.
constexpr double angle_scale = 40.743673908005874;   // 128 / 3.141592

}  // namespace

void calcsincos() {
    for (int i = 0; i < 2048; ++i) {
        // The factor is 1/1024: 2048 entries make one full turn, and index 512 is a quarter.
        sint[i] = std::sin(i * pi * 0.0009765625);
        cost[i] = std::cos(i * pi * 0.0009765625);
    }
    for (int y = 0; y < 200; ++y) mul320[y] = 320u * static_cast<unsigned>(y);
    for (int& m : morphs) m = 40;
}

// The factor 1/256 makes 512 entries one turn. Results do not fit a byte: stab1[0] is 384,
// stab2[320] is -53 and stab3[0] is 256.
void tables() {
    for (int i = 0; i < 512; ++i) {
        const double c = std::cos(pi * i * 0.00390625);
        const double cs = std::cos(std::sin(twopi * i * 0.00390625));
        const double sum1 = c + cs;
        const double prod1 = 128 * sum1;
        stab1[i] = static_cast<int>(prod1 + 128);

        const double sum2 = std::sin(pi * i * 0.00390625) + c;
        const double prod2 = 128 * sum2;
        stab2[i] = static_cast<int>(prod2 + 128);

        stab3[i] = static_cast<int>(128 * c + 128);
    }
}

void calclmap() {
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const double dx = (x - 128) * 0.0078125;
            const double dy = (y - 128) * 0.0078125;
            double v = 1 - std::sqrt(dx * dx + dy * dy);
            // Without the clamp the corners would wrap to bright values: -53 would be stored as
            // 203. The centre holds 128.
            if (v < 0) v = 0;
            lmap[256 * y + x] = static_cast<unsigned char>(static_cast<int>(128 * v));
        }
}

void calcmap(int* m) {
    double t[256];
    for (int i = 0; i < 256; ++i) {
        const double a = pi * i / 360;
        // Starts at -128, so entries near the centre are negative; their low byte still holds the
        // angle.
        t[i] = (0.75 * i - 128) + i * (std::sin(a) * (1.12 * (1.33 * std::cos(a))));
    }
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const double dx = x - 159.5;
            double dy = y - 99.5;
            if (dy == 0) dy = 1e-10;
            const int r = static_cast<int>(std::sqrt(2.6 * dy * dy * 2.2 + 0.4 * dx * dx * 0.8));
            // r reaches 254 at most, in the corners, so it stays inside t.
            const int v = static_cast<int>(t[r & 255]);
            const double a = std::atan(dx / dy) * angle_scale;
            const int value = static_cast<int>(a + 256 * v);
            // atan covers only half a turn, -64 to 64. The offsets put the upper half of the
            // screen around 64 and the lower around 192, completing the circle.
            m[320 * y + x] = value + (y < 100 ? 64 : 192);
        }
}

void calcmap1(int* m) {
    double t1[256];
    // The 0.1 keeps entry 0 finite, at about 5120; depth falls outward to -51 at r = 180, the
    // corners.
    for (int i = 0; i < 256; ++i) t1[i] = 512 / (i + 0.1) - 0.3 * i;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const double dx = x - 127.5;
            // Half-pixel centre: dy is never 0, so the division below needs no guard.
            const double dy = y - 127.5;
            const int r = static_cast<int>(std::sqrt(dx * dx + dy * dy));
            const int v = static_cast<int>(t1[r & 255]);
            const double a = std::atan(dx / dy) * angle_scale;
            const int value = static_cast<int>(a + 256 * v);
            m[256 * y + x] = value + (y < 128 ? 64 : 192);
        }
}
