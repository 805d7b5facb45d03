// A fast, seedable pseudo-random source (xorshift64*): the same seed gives the same stream on every
// machine, so generated shows are byte-identical from one build to the next.
#pragma once

#include <cstdint>

namespace oravi::tools {

class Noise {
public:
    explicit Noise(std::uint64_t seed) : state_(mix(seed)) {}

    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1DULL;
    }
    // Uniform in [-1, 1).
    float bipolar() { return static_cast<float>(static_cast<double>(next() >> 11) * 0x1.0p-52 - 1.0); }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Uniform in [0, n).
    int below(int n) { return static_cast<int>(unit() * n); }

private:
    // splitmix64, so that neighbouring seeds (song 1, song 2, …) start far apart and never at zero.
    static std::uint64_t mix(std::uint64_t x) {
        x += 0x9E3779B97F4A7C15ULL;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
        x ^= x >> 31;
        return x ? x : 1;
    }
    std::uint64_t state_;
};

}  // namespace oravi::tools
