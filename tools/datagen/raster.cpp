// Canvas, field and noise helpers shared by the picture generators.
#include "raster.h"

#include <algorithm>
#include <cmath>

unsigned char to_byte(double v) {
    if (!(v > 0.0)) return 0;   // NaN-safe
    if (v >= 255.0) return 255;
    // Adding 0.5 before the truncating cast rounds to nearest, so 99.6 becomes 100 and 99.4 stays
    // 99.
    return static_cast<unsigned char>(v + 0.5 > 255.0 ? 255.0 : v + 0.5);
}

void canvas::blend(int x, int y, rgb c, double alpha) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || alpha <= 0.0) return;
    alpha = std::min(alpha, 1.0);
    rgb& p = at(x, y);
    p = mix(p, c, alpha);
}

void canvas::add(int x, int y, rgb c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    // The sum is left unclamped, so repeated adds can pass 255 here and saturate only in to_byte.
    at(x, y) = at(x, y) + c;
}

void canvas::fill(rgb c) { std::fill(px_.begin(), px_.end(), c); }

std::vector<unsigned char> canvas::planar() const {
    const std::size_t n = px_.size();
    std::vector<unsigned char> out(3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = to_byte(px_[i].r);
        out[n + i] = to_byte(px_[i].g);
        out[2 * n + i] = to_byte(px_[i].b);
    }
    return out;
}

std::vector<unsigned char> canvas::grey() const {
    std::vector<unsigned char> out(px_.size());
    for (std::size_t i = 0; i < px_.size(); ++i)
        out[i] = to_byte((px_[i].r + px_[i].g + px_[i].b) / 3.0);
    return out;
}

void field::box_blur(int radius, int passes, bool wrap) {
    if (radius <= 0) return;
    // Each pass blurs rows from v_ into tmp, then columns from tmp back into v_. Blurring in place
    // would mix already averaged values into the neighbours still to come.
    std::vector<double> tmp(v_.size());
    auto sample = [&](const std::vector<double>& src, int x, int y) {
        if (wrap) {
            // % keeps the sign of its left operand: with a width of 8, -1 stays -1, and adding w_
            // makes it 7.
            x = ((x % w_) + w_) % w_;
            y = ((y % h_) + h_) % h_;
        } else {
            // Repeating the edge value keeps 2 * radius + 1 samples at the border, so the fixed
            // weight k still gives a true mean there.
            x = std::clamp(x, 0, w_ - 1);
            y = std::clamp(y, 0, h_ - 1);
        }
        return src[static_cast<std::size_t>(y) * w_ + x];
    };
    const double k = 1.0 / (2 * radius + 1);
    for (int p = 0; p < passes; ++p) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                double s = 0;
                for (int d = -radius; d <= radius; ++d) s += sample(v_, x + d, y);
                tmp[static_cast<std::size_t>(y) * w_ + x] = s * k;
            }
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                double s = 0;
                for (int d = -radius; d <= radius; ++d) s += sample(tmp, x, y + d);
                v_[static_cast<std::size_t>(y) * w_ + x] = s * k;
            }
    }
}

// max_element returns end() for an empty range, which must not be dereferenced.
double field::max_value() const { return v_.empty() ? 0.0 : *std::max_element(v_.begin(), v_.end()); }

std::uint32_t hash3(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

namespace {

double lattice(int x, int y, int period, std::uint32_t seed) {
    // Reducing to 0..period-1 before hashing gives nodes x and x + period the same value, which is
    // what makes the noise repeat.
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    return hash3(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) * (1.0 / 4294967295.0);
}

// Runs from 0 to 1 with zero slope and curvature at both ends, so neighbouring cells join without
// creases.
double smooth(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

}  // namespace

double tile_noise(double x, double y, int period, std::uint32_t seed) {
    // floor, unlike a cast, rounds down for negatives: x = -0.3 lies in cell -1 at fraction 0.7.
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const double tx = smooth(x - fx), ty = smooth(y - fy);
    const double a = lattice(ix, iy, period, seed), b = lattice(ix + 1, iy, period, seed);
    const double c = lattice(ix, iy + 1, period, seed), d = lattice(ix + 1, iy + 1, period, seed);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

double tile_fbm(double x, double y, int period, int octaves, std::uint32_t seed) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * tile_noise(x, y, period, seed + 977u * o);
        norm += amp;
        x *= 2;
        y *= 2;
        // Coordinates and period double together, so every octave still repeats over the same
        // input span.
        period *= 2;
        amp *= 0.5;
    }
    // Three octaves have weights 0.5 + 0.25 + 0.125 = 0.875, and dividing by that restores the
    // range. octaves must be at least 1, or this is 0 / 0.
    return sum / norm;
}

void tile_cells(double u, double v, int cells, std::uint32_t seed, double& d1, double& d2, int& id) {
    const double x = u * cells, y = v * cells;
    const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    d1 = d2 = 1e9;
    id = 0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            const int gx = cx + i, gy = cy + j;
            // The wrapped cell picks the hash while the point stays at the unwrapped gx, gy, so
            // the pattern matches across the seam and distances stay short there.
            const int wx = ((gx % cells) + cells) % cells, wy = ((gy % cells) + cells) % cells;
            const std::uint32_t h = hash3(static_cast<std::uint32_t>(wx), static_cast<std::uint32_t>(wy), seed);
            const double px = gx + (h & 0xffff) / 65535.0 * 0.8 + 0.1;
            const double py = gy + (h >> 16) / 65535.0 * 0.8 + 0.1;
            const double d = std::hypot(px - x, py - y);
            if (d < d1) {
                // The former nearest becomes the second nearest before d1 is overwritten.
                d2 = d1;
                d1 = d;
                id = static_cast<int>(h & 0x7fffffff);
            } else if (d < d2) {
                d2 = d;
            }
        }
}
