// The challenge sequence, read from the resource "ChallengeConfig":
//   {"_challengeDict": [{"Key": "challenge_0", "Value": {"IconRequire": "icon_car_4",
//      "ItemRequireType": [0], "ValueRequire": 10,
//      "Rewards": [{"Icon": "icon_gold", "RewardTye": 0, "Value": 100}, ...]}}, ...]}
// Challenge n is the entry "challenge_n"; the sequence ends at the first number without one.
// A file with a mistake is refused whole with every problem named (ValueRequire 0 or less, no
// rewards, a negative reward, an unknown car or reward type), so no tier can be reached for free.
// Depends on Resources and the board's asset readers.
#pragma once

#include "app/Domain/ChallengeData.h"
#include "engine/Resources.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Game::Domain {

class ChallengeConfig {
public:
    static constexpr const char* ResourcePath = "ChallengeConfig";

    // The shipped asset, parsed once; null (and logged, unless `error` is given) when refused.
    static std::shared_ptr<const ChallengeConfig> Load(Engine::LoadError* error = nullptr);
    // Throws AssetJson::DataAssetError listing every problem.
    static std::shared_ptr<ChallengeConfig> FromJson(const nlohmann::json& json, const std::string& file);

    // "challenge_{id}".
    static std::string KeyOf(int id) { return "challenge_" + std::to_string(id); }
    const ChallengeData* GetChallengeDict(const std::string& nameChallenge) const;
    std::optional<ChallengeData> Find(int id) const;
    // Challenges in the sequence (challenge_0 up to the first gap).
    int Count() const;

    std::map<std::string, ChallengeData, std::less<>> _challengeDict;
};

}  // namespace Game::Domain
