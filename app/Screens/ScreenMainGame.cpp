/*
 * Fills the main screen and its collection pages, then moves on to play. Bind sets up the buttons,
 * the level text and the pages once; OnActive runs on each visit and, unless StayOnActive is set,
 * ends by starting the level and switching screens. The pages share _countPage and _pageCount:
 * UpdateCollectionScene works out how many are in use, and the page buttons change the current one
 * and slide the strip to it. The gold reward runs apart from the screen, as a static routine that
 * holds only its label.
 */
#include "app/Screens/ScreenMainGame.h"
#include "app/Screens/ScreenActions.h"

#include "app/Domain/GameModel.h"
#include "app/Domain/ItemsConfig.h"
#include "app/GameManager.h"
#include "app/Screens/GUIManager.h"
#include "app/Screens/PopupManager.h"
#include "app/Screens/PopupSettings.h"
#include "app/Screens/ScreenEvents.h"
#include "app/Screens/UIChallengeProgress.h"
#include "board/LevelManager.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Ui/UiFactory.h"
#include "services/SoundManager.h"

#include <algorithm>

namespace Pemmel::GUI {

void UIItemOwned::Setup(const std::string* icon) {
    if (Engine::UiImage* image = _icon.Get()) {
        image->GetGameObject().SetActive(icon != nullptr);
        if (icon) image->SetSprite(*icon);
    }
}

void UICollectionView::UpdateCollectionItems() {
    const Game::Domain::GameModel* model = GameManager::CurrentModel();
    const auto items = Game::Domain::ItemsConfig::Load();
    const int k = static_cast<int>(_items.size());
    for (int j = 0; j < k; ++j) {
        UIItemOwned* slot = _items[static_cast<std::size_t>(j)].Get();
        if (!slot) continue;
        // Slots are numbered across pages: with 6 slots, slot 1 of page 2 holds item 1 + 6 x 2 =
        // 13. A missing slot is skipped but keeps its number, so the others do not shift.
        const int id = j + k * _countPage;
        const bool unlocked =
            model && std::find(model->ItemUnlocks().begin(), model->ItemUnlocks().end(), id) != model->ItemUnlocks().end();
        // An item must be both unlocked and known to the collection; otherwise null goes to Setup,
        // which hides the slot's picture.
        const Game::Domain::ItemData* item = unlocked && items ? items->GetItemData(id) : nullptr;
        slot->Setup(item ? &item->Icon : nullptr);
    }
}

void ScreenMainGame::Start() { Bind(); }

void ScreenMainGame::Bind() {
    // Start and OnActive both call this, and whichever comes first does the work; the other
    // returns here.
    if (_bound) return;
    _bound = true;
    _isClicked = false;
    const auto bind = [this](const Engine::Ref<Engine::Button>& ref, void (ScreenMainGame::*handler)()) {
        if (Engine::Button* button = ref.Get()) {
            button->OnClick.RemoveAllListeners();
            button->OnClick.AddListener(*this, [this, handler] { (this->*handler)(); });
        }
    };
    bind(_btnPlay, &ScreenMainGame::OnPlayButtonClick);
    bind(_btnCollectionNext, &ScreenMainGame::OnNextPageClick);
    bind(_btnCollectionPrev, &ScreenMainGame::OnPrevPageClick);
    if (Engine::Button* settings = _btnSettings.Get()) {
        settings->OnClick.RemoveAllListeners();
        settings->OnClick.AddListener(*this, [] {
            PlayClick();
            PopupManager* popups = PopupManager::Instance();
            if (auto* popup = popups ? popups->Open<PopupSettings>("PopupSettings") : nullptr) popup->Setup(false);
        });
    }
    if (Engine::Button* challenge = _btnChallenge.Get()) {
        challenge->OnClick.RemoveAllListeners();
        challenge->OnClick.AddListener(*this, [] {
            PlayClick();
            if (PopupManager* popups = PopupManager::Instance()) popups->GetPopup("PopupChallenge");
        });
    }
    const Game::Domain::GameModel* model = GameManager::CurrentModel();
    if (Engine::Text* level = _txtLevel.Get()) level->SetText("Level " + (model ? model->CurLevelStr() : std::string("1")));
    for (std::size_t i = 0; i < _collectionViews.size(); ++i) {
        if (UICollectionView* view = _collectionViews[i].Get()) {
            // Must be set before the items are updated, because the item ids are worked out from
            // the page number.
            view->_countPage = static_cast<int>(i);
            view->UpdateCollectionItems();
        }
    }
    UpdateCollectionScene();
}

void ScreenMainGame::OnActive() {
    Bind();
    if (GameManager* game = GameManager::Instance()) game->InGame = false;
    ScreenEvents::Screen(GUIManager::MainScreenName);
    if (UIChallengeProgress* progress = _challengeProgress.Get()) progress->Setup(UIChallengeProgress::CurrentChallenge());
    // Kept last, because it switches to the play screen, which replaces this one.
    if (!StayOnActive) OnPlayButtonClick();
}

void ScreenMainGame::OnPlayButtonClick() {
    if (GameManager* game = GameManager::Instance()) ++game->GameId;
    // The level is started before the switch, since ScreenPlay::OnActive reads the board's level
    // config to show the item at stake.
    if (LevelManager* board = LevelManager::Instance()) board->StartLevel();
    if (GUIManager* gui = GUIManager::Instance()) gui->GotoPlay();
}

void ScreenMainGame::ShowGoldReward(const float value) {
    GUIManager* gui = GUIManager::Instance();
    Engine::GameObject* fx = gui ? gui->RootFx.Get() : nullptr;
    if (!fx) {
        // Nowhere to show it: the counter still hears of the gold credited with the level-up.
        if (Game::Domain::GameModel* model = GameManager::CurrentModel()) model->FlyGold();
        return;
    }
    Engine::Text* label =
        Engine::UiFactory::CreateText(fx->GetTransform(), "GoldReward", "+" + Engine::NumberText::General(value) +
                                                                            " <sprite name=icon_gold>", 96.f, {700.f, 160.f});
    label->Bold = true;
    label->ShadowOffset = {0.f, -6.f};
    label->Color = {1.f, 0.86f, 0.25f, 1.f};
    // The label is passed as a Ref because it may be destroyed during the wait. The routine is not
    // awaited, so the caller goes on at once.
    PayGoldReward(Engine::Ref<Engine::GameObject>(&label->GetGameObject())).Forget();
}

// The Ref is taken by value so that the routine keeps its own copy across the delay, after the
// caller's temporary is gone.
Engine::Task<> ScreenMainGame::PayGoldReward(const Engine::Ref<Engine::GameObject> label) {
    co_await Engine::Delay(1.0);
    Engine::GameObject* shown = label.Get();
    Game::Domain::GameModel* model = GameManager::CurrentModel();
    // Called even when the label has gone, then with no starting transform. It must come before
    // Destroy, as it is handed the label's transform.
    if (model) model->FlyGold(shown ? &shown->GetTransform() : nullptr, nullptr);
    if (shown) shown->World().Destroy(shown);
}

// ---------------------------------------------------------------------------- collection pages

int ScreenMainGame::PagesInUse(const std::vector<int>& unlocks, const int slotsPerPage, const int pages) {
    // Guards the divisions below and still answers one page, which the clamp in
    // UpdateCollectionScene relies on.
    if (slotsPerPage <= 0 || pages <= 0) return 1;
    // -1 means no usable id was found. With 6 slots and 3 pages, ids 2, 7 and 20 give 7, because
    // 20 / 6 = 3 lies past the last page; 7 / 6 + 1 makes 2 pages. A page below the largest id
    // counts even if nothing on it is unlocked.
    int largest = -1;
    for (const int id : unlocks)
        if (id >= 0 && id / slotsPerPage < pages) largest = std::max(largest, id);
    return largest < 0 ? 1 : largest / slotsPerPage + 1;
}

void ScreenMainGame::UpdateCollectionScene() {
    const Game::Domain::GameModel* model = GameManager::CurrentModel();
    const int pages = static_cast<int>(_collectionViews.size());
    // The first page's slot count is used for all pages, so they need to have the same number of
    // slots.
    const int slots = pages > 0 && _collectionViews.front() ? static_cast<int>(_collectionViews.front()->_items.size()) : 0;
    static const std::vector<int> none;
    _pageCount = PagesInUse(model ? model->ItemUnlocks() : none, slots, pages);
    for (int i = 0; i < pages; ++i)
        if (UICollectionView* view = _collectionViews[static_cast<std::size_t>(i)].Get())
            view->GetGameObject().SetActive(i < _pageCount);
    // _pageCount is at least 1, so the upper bound never falls below 0, as std::clamp requires.
    _countPage = std::clamp(_countPage, 0, _pageCount - 1);
    RefreshPageButtons();
}

// With 3 pages, page 0 shows only the next button, page 1 shows both and page 2 only the previous
// one. A single page shows neither.
void ScreenMainGame::RefreshPageButtons() {
    if (Engine::Button* next = _btnCollectionNext.Get())
        next->GetGameObject().SetActive(_pageCount > 1 && _countPage < _pageCount - 1);
    if (Engine::Button* prev = _btnCollectionPrev.Get()) prev->GetGameObject().SetActive(_countPage > 0);
}

void ScreenMainGame::OnNextPageClick() {
    PlayClick();
    // Never past the last page in use.
    _countPage = std::min(_countPage + 1, _pageCount - 1);
    CollectionSceneChange();
}

void ScreenMainGame::OnPrevPageClick() {
    PlayClick();
    _countPage = std::max(_countPage - 1, 0);
    CollectionSceneChange();
}

void ScreenMainGame::CollectionSceneChange() {
    Engine::RectTransform* strip = _bgParent.Get();
    const float width = strip && !_collectionViews.empty() && _collectionViews.front()
                            ? _collectionViews.front()->GetGameObject().GetComponent<Engine::RectTransform>()->SizeDelta().x
                            : 0.f;
    Engine::Log::Info("valueX: " + Engine::NumberText::General(width) + " - _countPage " + std::to_string(_countPage));
    // Stops a slide still under way, so that two tweens do not both set the strip's position.
    _move.Kill();
    if (strip) {
        // Starts from where the strip is now, so a click in the middle of a slide carries on
        // without a jump. The target is whole pages to the left: a width of 900 and page 2 give
        // -1800.
        const float from = strip->AnchoredPosition().x;
        const float to = -width * static_cast<float>(_countPage);
        _move = Engine::Tweens::Float(Engine::Ref<Engine::Object>(strip), from, to, 1.f,
                                      [s = Engine::Ref<Engine::RectTransform>(strip)](const float x) {
                                          if (Engine::RectTransform* r = s.Get())
                                              r->SetAnchoredPosition({x, r->AnchoredPosition().y});
                                      })
                    .SetEase(Engine::Ease::Linear);
    }
    // The buttons follow the new page at once and do not wait for the one-second slide.
    RefreshPageButtons();
}

}  // namespace Pemmel::GUI
