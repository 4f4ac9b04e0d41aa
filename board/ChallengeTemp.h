// How many cars of each size were filled during the current level. The end-of-level popup adds these
// counts to the player's challenge when the level is won; a fresh one starts with every level.
#pragma once

#include "board/BoardTypes.h"

#include <cstdint>

struct ChallengeDataTemp {
    std::int32_t value = 0;

    bool operator==(const ChallengeDataTemp&) const = default;
};

class ChallengeTemp : public OrderedDictionary<CarType, ChallengeDataTemp> {
public:
    using OrderedDictionary::OrderedDictionary;

    // One more filled car of this size.
    void Count(CarType carType) {
        if (ChallengeDataTemp* data = Find(carType)) {
            ++data->value;
        } else {
            Add(carType, ChallengeDataTemp{1});
        }
    }
    // Filled cars of this size (0 when none).
    std::int32_t ValueOf(CarType carType) const {
        const ChallengeDataTemp* data = Find(carType);
        return data ? data->value : 0;
    }
};
