#pragma once
// A small random source whose sequence is the same on every platform and
// standard library, so that one seed always gives the same content bytes.
#include <cstdint>

namespace pellowmar::demo {

class DemoRandom {
public:
    explicit DemoRandom(std::uint64_t seed)
        : state_(seed)
    {
    }
    // Two seeds mixed into one, for a stream per item of the content.
    DemoRandom(std::uint64_t seed, std::uint64_t stream)
        : state_(seed ^ (stream * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull))
    {
        next();
    }

    // splitmix64.
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double between(double low, double high) { return low + (high - low) * unit(); }
    int below(int count) { return static_cast<int>(next() % static_cast<std::uint64_t>(count)); }

private:
    std::uint64_t state_;
};

} // namespace pellowmar::demo
