// The main screen ("MainGame"): the hub that start-up and the end of a level return to. It passes
// straight into play: each time it becomes current it starts the current level and switches to
// "Play", so it is discarded again in the frame it was shown. It carries the level, the settings and
// challenge buttons, the collection pages of unlocked items ("Next", "Prev") and the gold-reward
// label of a won level.
//
// ShowGoldReward does not depend on the screen: the gold was credited with the level-up, and the
// "+N" label and the coins that follow it live under the screen manager's effect layer.
// Depends on GUIManager, LevelManager, GameManager, the player model, ItemsConfig, CollectionConfig.
#pragma once

#include "app/Screens/ScreenBase.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "engine/Ui/Button.h"
#include "engine/Ui/RectTransform.h"
#include "engine/Ui/Text.h"
#include "engine/Ui/UiImage.h"
#include "engine/Tween.h"

#include <vector>

namespace Pemmel::GUI {

class UIChallengeProgress;

// One slot of a collection page.
class UIItemOwned : public Engine::Component {
public:
    Engine::Ref<Engine::UiImage> _icon;
    // Shows the item's picture; an item the collection does not know shows nothing.
    void Setup(const std::string* icon);
};

// One collection page: slot j of page p holds item j + k x p (k slots a page).
class UICollectionView : public Engine::Component {
public:
    Engine::Ref<Engine::UiImage> _character;
    std::vector<Engine::Ref<UIItemOwned>> _items;
    int _countPage = 0;
    void UpdateCollectionItems();
};

class ScreenMainGame : public ScreenBase {
public:
    Engine::Ref<Engine::Text> _txtRewardGold, _txtLevel;
    Engine::Ref<Engine::Button> _btnPlay, _btnSettings, _btnChallenge, _btnCollectionNext, _btnCollectionPrev;
    Engine::Ref<UIChallengeProgress> _challengeProgress;
    Engine::Ref<Engine::RectTransform> _bgParent;
    std::vector<Engine::Ref<UICollectionView>> _collectionViews;
    // When set, activation does not move on to play (tools look at the collection).
    bool StayOnActive = false;

    void Start() override;
    void OnActive() override;
    void OnPlayButtonClick();
    // "+N" over the play screen and, one second later, the coins to the gold counter.
    static void ShowGoldReward(float value);

    // ---- collection pages
    // Pages in use: up to the page of the largest unlocked id (at least one), never beyond the pages.
    static int PagesInUse(const std::vector<int>& unlocks, int slotsPerPage, int pages);
    void UpdateCollectionScene();
    void OnNextPageClick();
    void OnPrevPageClick();
    void CollectionSceneChange();
    int CurrentPage() const { return _countPage; }
    int PageCount() const { return _pageCount; }

private:
    void Bind();
    void RefreshPageButtons();
    static Engine::Task<> PayGoldReward(Engine::Ref<Engine::GameObject> label);

    bool _isClicked = false;
    bool _bound = false;
    int _countPage = 0;
    int _pageCount = 1;
    Engine::Tween _move;
};

}  // namespace Pemmel::GUI
