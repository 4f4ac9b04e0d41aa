// The configuration of one challenge: which vehicles count, how many make one tier, and the reward
// of each tier in order. The player model settles tiers and pays rewards from it; the challenge
// views show its pictures.
#pragma once

#include <string>
#include <vector>

namespace Game::Domain {

// What a tier or a shop pack pays.
enum class RewardTye : int { Gold = 0, Sort = 1, Shuffle = 2, Helicopter = 3 };

// One reward of a challenge tier or a shop pack.
struct RewardData {
    int RewardTye = 0;  // a Domain::RewardTye
    float Value = 0.f;  // how much of it
    std::string Icon;   // picture name
};

struct ChallengeData {
    std::vector<RewardData> Rewards;
    std::vector<int> ItemRequireType;  // the CarType values that count
    float ValueRequire = 10.f;         // vehicles per tier, always above 0 in a loaded asset
    std::string IconRequire;           // picture of the vehicles to collect
};

}  // namespace Game::Domain
