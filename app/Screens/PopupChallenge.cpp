/*
 * Lists the tiers of the player's current challenge and lets reached ones be claimed. Activating
 * the popup looks up the challenge id in the config, hands the result to the progress bar,
 * destroys the old rows and builds one row per reward from the row template. From then on each row
 * looks after itself: it watches the model's current challenge and re-reads its own state at every
 * change. Rows keep no record of a claim; they ask the model each time.
 */
#include "app/Screens/PopupChallenge.h"

#include "app/Domain/ChallengeConfig.h"
#include "app/Domain/GameModel.h"
#include "app/Screens/ScreenEvents.h"
#include "app/Screens/UIChallengeProgress.h"
#include "app/GameManager.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Ui/RectTransform.h"
#include "engine/World.h"
#include "services/SoundManager.h"

namespace Pemmel::GUI {

using Game::Domain::GameModel;

// Can be called again on the same row: texts and picture are replaced, while the click listener
// and the model watch are set up on the first call only. `index` counts from 0 and the label from
// 1, so index 0 reads "1".
void UIItemRewardChallenge::Setup(const int index, const Game::Domain::RewardData& data, const bool finished) {
    _data = data;
    _index = index;
    _finished = finished;
    if (Engine::Text* page = _txtPage.Get()) page->SetText(std::to_string(index + 1));
    if (Engine::UiImage* icon = _Icon.Get()) icon->SetSprite(data.Icon);
    if (Engine::Text* amount = _txtAmount.Get()) amount->SetText("X" + Engine::NumberText::General(data.Value));
    if (!_isInit) {
        _isInit = true;
        if (Engine::Button* claim = _btnClaim.Get()) {
            claim->OnClick.RemoveAllListeners();
            claim->OnClick.AddListener(*this, [this] { OnClaimButtonClick(); });
        }
        _watch.Watch(this, [](GameModel& model) -> Core::Observable* { return &model.CurChallenge(); });
    }
    UpdateStatus();
}

// A claimable row swaps its plain backing for the button. A finished row has no button and shows
// both backings at once, the rewarded one as well as the plain one.
void UIItemRewardChallenge::UpdateStatus() {
    const GameModel* model = GameManager::CurrentModel();
    const bool claimable = !_finished && model && model->IsTierClaimable(_index);
    // `_finished` is tested first because the model answers for the current challenge, not for the
    // completed one these rows list.
    const bool claimed = _finished || (model && model->IsTierClaimed(_index));
    if (Engine::Button* claim = _btnClaim.Get()) claim->GetGameObject().SetActive(claimable);
    if (Engine::GameObject* normal = _bgNormal.Get()) normal->SetActive(!claimable);
    if (Engine::GameObject* rewarded = _bgRewarded.Get()) rewarded->SetActive(claimed);
}

void UIItemRewardChallenge::OnClaimButtonClick() {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySoundFX(SoundFXID::SOUND_UI_BUTTON_CLICK);
    GameModel* model = GameManager::CurrentModel();
    if (!model || _finished) return;
    // The model refuses a tier already collected: a second tap pays nothing.
    Engine::Transform* from = _btnClaim ? &_btnClaim->GetTransform() : nullptr;
    if (!model->ClaimChallengeReward(_index, from)) return;
    UpdateStatus();
}

void UIItemRewardChallenge::OnObjectChanged(Core::Observable& /*observable*/) { UpdateStatus(); }

// The model was given a plain pointer to this row, so it must be unregistered before the row goes.
void UIItemRewardChallenge::OnDestroy() { _watch.Stop(); }

void PopupChallenge::OnActivated() {
    PopupBase::OnActivated();
    ScreenEvents::Popup("PopupChallenge");
    GameModel* model = GameManager::CurrentModel();
    const auto config = Game::Domain::ChallengeConfig::Load();
    const int id = model ? model->GameData().Challenge.Id : 0;
    std::optional<Game::Domain::ChallengeData> current = config ? config->Find(id) : std::nullopt;
    Engine::Log::Info("challengeData ID: " + std::to_string(id) + " - IsNull: " + (current ? "False" : "True"));
    if (UIChallengeProgress* progress = _challengeProgress.Get()) progress->Setup(current);
    Engine::GameObject* root = _root.Get();
    if (!root) return;
    // Walks a copy of the child list, so destroying rows cannot disturb the loop.
    for (Engine::Transform* child : std::vector<Engine::Transform*>(root->GetTransform().Children()))
        GetGameObject().World().Destroy(&child->GetGameObject());
    const bool finished = !current;
    // An id the config does not know counts as the sequence being finished, and the challenge one
    // id lower is listed instead: with 5 as the last known id, id 6 shows the rows of 5 as
    // collected.
    const std::optional<Game::Domain::ChallengeData> shown = current ? current : (config ? config->Find(id - 1) : std::nullopt);
    if (!shown || !_itemRewardChallengePfb) return;
    for (std::size_t i = 0; i < shown->Rewards.size(); ++i) {
        Engine::GameObject* row = GetGameObject().World().Instantiate(*_itemRewardChallengePfb, &root->GetTransform());
        row->SetName("Tier" + std::to_string(i + 1));
        // Rows go down in steps of 165 units: 315, 150, -15, -180.
        if (auto* rect = row->GetComponent<Engine::RectTransform>())
            rect->SetAnchoredPosition({0.f, 315.f - 165.f * static_cast<float>(i)});
        if (auto* item = row->GetComponent<UIItemRewardChallenge>())
            item->Setup(static_cast<int>(i), shown->Rewards[i], finished);
    }
}

void PopupChallenge::OnShowInfoButtonClick() {
    if (Engine::GameObject* info = _boardInfo.Get()) info->SetActive(true);
}

std::vector<UIItemRewardChallenge*> PopupChallenge::Rows() const {
    std::vector<UIItemRewardChallenge*> rows;
    if (Engine::GameObject* root = _root.Get()) {
        for (Engine::Transform* child : root->GetTransform().Children()) {
            // Rows destroyed by a rebuild can still be among the children, so they are passed
            // over.
            if (child->GetGameObject().IsDestroyed()) continue;
            if (auto* item = child->GetGameObject().GetComponent<UIItemRewardChallenge>()) rows.push_back(item);
        }
    }
    return rows;
}

}  // namespace Pemmel::GUI
