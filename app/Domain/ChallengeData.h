// The configuration of one challenge as the player model needs it: the rewards of its tiers, one
// entry per tier in order. The challenge screen loads it and fills in the rewards' details.
#pragma once

#include <vector>

namespace Game::Domain {

// One reward of a challenge tier or a shop pack.
struct RewardData {
    int RewardTye = 0;  // the kind of reward, as the challenge configuration names it
    float Value = 0.f;  // how much of it
};

struct ChallengeData {
    std::vector<RewardData> Rewards;
};

}  // namespace Game::Domain
