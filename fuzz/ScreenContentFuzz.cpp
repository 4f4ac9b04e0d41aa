// Arbitrary bytes as each of the screens' content assets: the challenge sequence, the collection's
// items and its pages. The loaders must never fault, and what they accept must hold to the rules the
// screens count on (a tier needs vehicles, pages hold items, every page is numbered).
#include "app/Domain/ChallengeConfig.h"
#include "app/Domain/ItemsConfig.h"
#include "board/LevelConfig.h"
#include "engine/JsonFile.h"
#include "engine/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

template <class Config>
std::shared_ptr<Config> Accepted(const Engine::JsonFile& json, const char* file) {
    try {
        return Config::FromJson(*json.Value, file);
    } catch (const AssetJson::DataAssetError&) {
        return nullptr;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, const std::size_t size) {
    static const bool quiet = (Engine::Log::SetStderrEnabled(false), true);
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Engine::JsonFile json = Engine::ParseJson(text, "ChallengeConfig.json");
    if (!json) return 0;

    if (const auto challenges = Accepted<Game::Domain::ChallengeConfig>(json, "ChallengeConfig.json")) {
        const int count = challenges->Count();
        for (int id = -1; id <= count; ++id) {
            const auto challenge = challenges->Find(id);
            if (!challenge) continue;
            // A tier of no vehicles would be reached without playing.
            if (!(challenge->ValueRequire > 0.f) || challenge->Rewards.empty()) std::abort();
        }
    }
    if (const auto items = Accepted<Game::Domain::ItemsConfig>(json, "ItemsConfig.json")) {
        for (int id = -2; id < 64; ++id)
            if (const auto* item = items->GetItemData(id); item && (id < 0 || item->Icon.empty())) std::abort();
    }
    if (const auto pages = Accepted<Game::Domain::CollectionConfig>(json, "CollectionConfig.json")) {
        if (pages->PageCount() <= 0 || pages->SlotsPerPage() <= 0) std::abort();
        for (int page = 0; page < pages->PageCount(); ++page)
            if (!pages->GetCollectionData(page)) std::abort();
        for (int id = -1; id < pages->PageCount() * pages->SlotsPerPage() + 2; ++id) {
            const int page = pages->PageOf(id);
            if (page >= pages->PageCount() || (page < 0) != (id < 0 || id >= pages->PageCount() * pages->SlotsPerPage()))
                std::abort();
        }
    }
    return 0;
}
