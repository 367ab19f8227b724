// Small fixed-seed generator (PCG32) so every generated file is the same on every run
// and every platform; the show's own rand is never touched by the data tools.
#pragma once
#include <cstdint>

class pcg32 {
public:
    explicit pcg32(std::uint64_t seed, std::uint64_t stream = 0x5851f42d4c957f2dULL)
        : state_(0), inc_((stream << 1u) | 1u) {
        next();
        state_ += seed;
        next();
    }
    std::uint32_t next() {
        std::uint64_t old = state_;
        state_ = old * 6364136223846793005ULL + inc_;
        auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        auto rot = static_cast<std::uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }
    double uniform() { return next() * (1.0 / 4294967296.0); }             // [0, 1)
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    int below(int n) { return static_cast<int>(uniform() * n); }           // 0 .. n-1

private:
    std::uint64_t state_, inc_;
};
