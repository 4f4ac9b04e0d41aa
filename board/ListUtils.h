// Small list helpers of the board.
#pragma once

#include "engine/Random.h"

#include <cstddef>
#include <utility>
#include <vector>

class ListUtils {
public:
    // In-place Fisher-Yates shuffle: while n > 1, draw k in [0, n), decrease n, swap k and n.
    // Each call uses a generator of its own, seeded from the shared source, so a seeded run shuffles
    // the same way every time while calls stay independent of each other's draw counts.
    template <class T>
    static void Shuffle(std::vector<T>& list) {
        Engine::Random random(Engine::Random::Shared().NextSeed());
        std::size_t n = list.size();
        while (n > 1) {
            const auto k = static_cast<std::size_t>(random.Range(0, static_cast<int>(n)));
            --n;
            std::swap(list[k], list[n]);
        }
    }
};
