/*
 * Draws the state of the player's current challenge and keeps it up to date. Setup starts watching
 * the model's challenge and draws it once; each later change arrives in OnObjectChanged, which
 * looks the challenge up again because the sequence may have moved on. Both paths end in
 * UpdateValue, or in ShowCompleted when there is no challenge. Disabling the component ends the
 * watch, and only Setup starts it again.
 */
#include "app/Screens/UIChallengeProgress.h"

#include "app/Domain/ChallengeConfig.h"
#include "app/GameManager.h"
#include "engine/Log.h"
#include "engine/Math.h"

#include <algorithm>

namespace Pemmel::GUI {

using Game::Domain::ChallengeConfig;
using Game::Domain::ChallengeData;
using Game::Domain::GameModel;

std::optional<ChallengeData> UIChallengeProgress::CurrentChallenge() {
    const GameModel* model = GameManager::CurrentModel();
    const auto config = ChallengeConfig::Load();
    // A missing model or configuration gives the same empty result as a finished sequence.
    if (!model || !config) return std::nullopt;
    return config->Find(model->GameData().Challenge.Id);
}

void UIChallengeProgress::Setup(const std::optional<ChallengeData>& data) {
    // Watching starts before the early return, so the completed view also reacts to later changes.
    _watch.Watch(this, [](GameModel& model) -> Core::Observable* { return &model.CurChallenge(); });
    _data = data;
    if (!_data) {
        ShowCompleted(true);
        return;
    }
    if (Engine::Slider* bar = _progressBar.Get()) bar->SetRange(0.f, _data->ValueRequire);
    if (Engine::UiImage* icon = _iconRequire.Get()) icon->SetSprite(_data->IconRequire);
    UpdateValue();
}

void UIChallengeProgress::ShowCompleted(const bool withRewardIcon) {
    if (Engine::Slider* bar = _progressBar.Get()) {
        bar->SetRange(0.f, 1.f);
        bar->SetValueWithoutNotify(1.f);
    }
    if (Engine::Text* label = _txtProgrees.Get()) label->SetText(CompletedText);
    if (!withRewardIcon) return;
    const GameModel* model = GameManager::CurrentModel();
    const auto config = ChallengeConfig::Load();
    if (!model || !config) return;
    // Relies on consecutive ids: with the player at 13 after the last challenge, 12 supplies the
    // pictures.
    if (const auto previous = config->Find(model->GameData().Challenge.Id - 1)) {
        if (Engine::UiImage* icon = _iconReward.Get(); icon && !previous->Rewards.empty())
            icon->SetSprite(previous->Rewards.back().Icon);
        if (Engine::UiImage* icon = _iconRequire.Get()) icon->SetSprite(previous->IconRequire);
    }
}

void UIChallengeProgress::UpdateValue() {
    GameModel* model = GameManager::CurrentModel();
    if (!_data || !model) return;
    const auto& challenge = model->GameData().Challenge;
    const int tiers = static_cast<int>(_data->Rewards.size());
    // With no tiers the clamp below would get an upper bound of -1 and the reward list would be
    // indexed while empty.
    if (tiers == 0) return;
    // The reward at stake: the first tier waiting to be claimed, else the next one to reach.
    int shown = -1;
    for (int i = 0; i < tiers && shown < 0; ++i)
        if (model->IsTierClaimable(i)) shown = i;
    // With three tiers and none claimable, an IdReward of 0 shows tier 1, and 2 stays at tier 2,
    // the last.
    if (shown < 0) shown = std::clamp(challenge.IdReward + 1, 0, tiers - 1);
    if (Engine::UiImage* icon = _iconReward.Get())
        icon->SetSprite(_data->Rewards[static_cast<std::size_t>(shown)].Icon);
    // Progress past the goal is drawn as just reached: 12 of 10 reads "10/10".
    const float value = std::clamp(challenge.Value, 0.f, _data->ValueRequire);
    if (Engine::Slider* bar = _progressBar.Get()) bar->SetValueWithoutNotify(value);
    if (Engine::Text* label = _txtProgrees.Get())
        label->SetText(Engine::NumberText::General(value) + "/" + Engine::NumberText::General(_data->ValueRequire));
}

void UIChallengeProgress::OnObjectChanged(Core::Observable& /*observable*/) {
    std::optional<ChallengeData> current = CurrentChallenge();
    if (!current) {
        // Cleared so that a later UpdateValue returns early and leaves the completed view alone.
        _data.reset();
        ShowCompleted(false);
        return;
    }
    _data = std::move(current);
    if (Engine::Slider* bar = _progressBar.Get()) bar->SetRange(0.f, _data->ValueRequire);
    if (Engine::UiImage* icon = _iconRequire.Get()) icon->SetSprite(_data->IconRequire);
    UpdateValue();
}

void UIChallengeProgress::OnDisable() { _watch.Stop(); }
void UIChallengeProgress::OnDestroy() { _watch.Stop(); }

}  // namespace Pemmel::GUI
