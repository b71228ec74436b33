#pragma once
// SeededRandom: splitmix64, a small generator whose sequence is fixed by its
// definition (unlike the standard distributions, which differ between
// libraries), so that a seed gives the same synthetic tree everywhere.

#include <cstddef>
#include <cstdint>

class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : state(seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    // A value in [0, bound); bound > 0.
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }

private:
    std::uint64_t state;
};
