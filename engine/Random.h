// The one seedable random source of the game. Every draw (palettes, shuffles, shakes, breathing
// animations, simulated service latency) goes through Random::Shared(), so a seed reproduces a run.
// The generator is xoshiro128** seeded through splitmix64: fast, small and identical on every platform,
// unlike the standard library's distributions. Main thread only.
#pragma once

#include <cstdint>

namespace Engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 0x5eedC0FFEEull) { Seed(seed); }

    void Seed(std::uint64_t seed);
    std::uint32_t NextU32();

    // Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    // Float in [minInclusive, maxInclusive]: both ends can be drawn.
    float Range(float minInclusive, float maxInclusive);
    // Float in [0, 1].
    float Value();
    // A seed for a derived generator (each derived generator is still decided by the shared seed).
    std::uint64_t NextSeed();

    // The shared source of the running game.
    static Random& Shared();

private:
    std::uint32_t _s[4];
};

}  // namespace Engine
