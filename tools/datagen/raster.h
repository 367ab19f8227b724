// Floating-point RGB canvas the picture generators paint on, tileable noise, and the
// conversions to the show's byte layouts (planar frames, single planes).
#pragma once
#include <cstdint>
#include <vector>

struct rgb {
    double r = 0, g = 0, b = 0;
};

inline rgb operator+(rgb a, rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline rgb operator*(rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }
inline rgb mix(rgb a, rgb b, double t) { return a * (1.0 - t) + b * t; }

// Values are 0..255 per channel; out-of-range values are clamped on conversion.
class canvas {
public:
    canvas(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * h) {}
    int width() const { return w_; }
    int height() const { return h_; }
    rgb& at(int x, int y) { return px_[static_cast<std::size_t>(y) * w_ + x]; }
    const rgb& at(int x, int y) const { return px_[static_cast<std::size_t>(y) * w_ + x]; }
    // Wrapping access for textures that tile.
    rgb& wrap(int x, int y) { return at(((x % w_) + w_) % w_, ((y % h_) + h_) % h_); }
    void blend(int x, int y, rgb c, double alpha);        // clipped, alpha 0..1
    void add(int x, int y, rgb c);                        // clipped
    void fill(rgb c);

    std::vector<unsigned char> planar() const;            // three planes, red first
    std::vector<unsigned char> grey() const;              // one plane, mean of channels

private:
    int w_, h_;
    std::vector<rgb> px_;
};

// A single-channel float field, used for masks, heights and glyph coverage.
class field {
public:
    field(int w, int h) : w_(w), h_(h), v_(static_cast<std::size_t>(w) * h, 0.0) {}
    int width() const { return w_; }
    int height() const { return h_; }
    double& at(int x, int y) { return v_[static_cast<std::size_t>(y) * w_ + x]; }
    double at(int x, int y) const { return v_[static_cast<std::size_t>(y) * w_ + x]; }
    double get(int x, int y) const {   // zero outside
        return (x < 0 || y < 0 || x >= w_ || y >= h_) ? 0.0 : at(x, y);
    }
    double wrapped(int x, int y) const { return at(((x % w_) + w_) % w_, ((y % h_) + h_) % h_); }
    void box_blur(int radius, int passes, bool wrap);   // approximates a gaussian
    double max_value() const;

private:
    int w_, h_;
    std::vector<double> v_;
};

unsigned char to_byte(double v);

// A well-mixed 32-bit hash of a lattice point and a seed.
std::uint32_t hash3(std::uint32_t x, std::uint32_t y, std::uint32_t seed);

// Value noise on an integer lattice that repeats every `period` cells in x and y, so a
// texture built from it tiles seamlessly. Result in 0..1.
double tile_noise(double x, double y, int period, std::uint32_t seed);
// Sum of octaves of tile_noise; the period doubles with each octave. Result about 0..1.
double tile_fbm(double x, double y, int period, int octaves, std::uint32_t seed);
// Distance to the nearest and second-nearest feature point of a tileable cell pattern
// with `cells` cells per side over a unit square (coordinates in 0..1).
void tile_cells(double u, double v, int cells, std::uint32_t seed, double& d1, double& d2, int& id);
