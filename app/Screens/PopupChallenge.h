// The challenge popup ("PopupChallenge"): the challenge's progress bar and one row per tier with
// its number, the reward's picture and amount, and its state: a "Claim" button while reached and
// not collected, a plain row before, a ticked row once collected. A claim pays through the player
// model, which pays and marks in one write, so a double tap or a crash cannot pay twice. When the
// sequence is finished, the last challenge's rows show as collected.
// Depends on PopupBase, UIChallengeProgress, ChallengeConfig, the player model, Template.
#pragma once

#include "app/Core/Observable.h"
#include "app/Domain/ChallengeData.h"
#include "app/Screens/ModelWatch.h"
#include "app/Screens/PopupBase.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Template.h"
#include "engine/Ui/Button.h"
#include "engine/Ui/Text.h"
#include "engine/Ui/UiImage.h"

namespace Pemmel::GUI {

class UIChallengeProgress;

class UIItemRewardChallenge : public Engine::Component, public Core::IObserver {
public:
    Engine::Ref<Engine::Text> _txtPage, _txtAmount;
    Engine::Ref<Engine::UiImage> _Icon;
    Engine::Ref<Engine::Button> _btnClaim;
    Engine::Ref<Engine::GameObject> _bgNormal, _bgRewarded;

    // `finished`: the rows of a challenge already completed (all collected).
    void Setup(int index, const Game::Domain::RewardData& data, bool finished = false);
    void UpdateStatus();
    void OnClaimButtonClick();
    void OnObjectChanged(Core::Observable& observable) override;
    void OnDestroy() override;
    int Index() const { return _index; }

private:
    Game::Domain::RewardData _data;
    int _index = 0;
    bool _isInit = false;
    bool _finished = false;
    ModelWatch _watch;
};

// Rebuilt whenever the challenge it lists is no longer the current one: claiming the last tier
// starts the next challenge, whose rows (and what their claims pay) then show at once.
class PopupChallenge : public PopupBase, public Core::IObserver {
public:
    static constexpr const char* RowTemplatePath = "Prefabs/UI/Items/ItemRewardChallenge";

    Engine::Ref<UIChallengeProgress> _challengeProgress;
    const Engine::Template* _itemRewardChallengePfb = nullptr;
    Engine::Ref<Engine::GameObject> _root, _boardInfo;

    void OnActivated() override;
    void OnShowInfoButtonClick();
    std::vector<UIItemRewardChallenge*> Rows() const;
    void OnDeactivated() override;
    void OnObjectChanged(Core::Observable& observable) override;
    void OnDestroy() override;

private:
    void ShowCurrentChallenge();

    int _shownId = -1;
    ModelWatch _watch;
};

}  // namespace Pemmel::GUI
