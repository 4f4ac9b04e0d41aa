/*
 * Fills the popup for one power-up type, binds its two buttons and turns a press into a payment
 * followed by the power-up itself. Setup stores the type that both click handlers pay for, and
 * RegisterUseButton stores the screen handle they check, so both calls belong before the first
 * press. PowerupPayment decides whether gold or an advert is accepted. The handlers share one
 * flag, so a payment started by either button shuts out the other.
 */
#include "app/Screens/PopupPowerup.h"
#include "app/Screens/ScreenActions.h"

#include "app/Domain/GameModel.h"
#include "app/Screens/PopupManager.h"
#include "app/Screens/PowerupPayment.h"
#include "app/Screens/ScreenEvents.h"
#include "app/GameManager.h"
#include "board/GameAccess.h"
#include "board/GameConfig.h"
#include "board/LevelManager.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "monetization/FirebaseManager.h"
#include "monetization/MAXManager.h"
#include "services/SoundManager.h"
#include "vehicles/CustomerLineController.h"

namespace Pemmel::GUI {
std::string PopupPowerup::TitleOf(const PowerupType type) { return PowerupName(type); }

std::string PopupPowerup::ContentOf(const PowerupType type) {
    switch (type) {
        case PowerupType::Shuffle: return "Rearrange the <color=green>COLOR</color> of the vehicles in the parking lot";
        case PowerupType::Sort: return "Sort the <color=green>PASSENGERS</color> according to vehicle colours";
        case PowerupType::Helicopter:
            return "Choose a <color=green>VEHICLE</color> to the VIP space. It can pick up required passengers instantly.";
        case PowerupType::Hint: return "Show a <color=green>VEHICLE</color> whose tap keeps the level winnable";
    }
    // Reached only by a value outside the four cases, which then shows an empty description.
    return "";
}

float PopupPowerup::PriceOf(const PowerupType type) { return PowerupPayment::Price(type); }

void PopupPowerup::OnActivated() {
    PopupBase::OnActivated();
    ScreenEvents::Popup("PopupPowerup");
}

void PopupPowerup::Setup(const PowerupType powerupType) {
    _powerupType = powerupType;
    if (Engine::Text* title = _txtTitlePowerUp.Get()) title->SetText(TitleOf(powerupType));
    if (Engine::Text* content = _txtContentPowerUp.Get()) content->SetText(ContentOf(powerupType));
    // Each icon is switched both on and off, so a second Setup with another type leaves no earlier
    // icon showing.
    if (Engine::GameObject* icon = _iconShuffle.Get()) icon->SetActive(powerupType == PowerupType::Shuffle);
    if (Engine::GameObject* icon = _iconSort.Get()) icon->SetActive(powerupType == PowerupType::Sort);
    if (Engine::GameObject* icon = _iconHelicopter.Get()) icon->SetActive(powerupType == PowerupType::Helicopter);
    if (Engine::GameObject* icon = _iconHint.Get()) icon->SetActive(powerupType == PowerupType::Hint);
    if (Engine::Text* price = _txtPricePowerUp.Get())
        price->SetText("USE <sprite name=icon_gold>" + Engine::NumberText::General(PriceOf(powerupType)));
}

void PopupPowerup::RegisterUseButton(Engine::Ref<ScreenPlay> screen) {
    _screen = std::move(screen);
    if (Engine::Button* gold = _btnUseGold.Get()) {
        // Clearing first means a repeated call replaces the handler; otherwise one press would run
        // it twice.
        gold->OnClick.RemoveAllListeners();
        gold->OnClick.AddListener(*this, [this] { OnUseGoldClick(); });
    }
    if (Engine::Button* ads = _btnUseAds.Get()) {
        ads->OnClick.RemoveAllListeners();
        ads->OnClick.AddListener(*this, [this] { OnUseAdsClick(); });
        const Morrow::MAX::MAXManager* max = Morrow::MAX::MAXManager::Instance();
        // The button state is a snapshot taken here, so OnUseAdsClick asks for readiness again
        // before it shows anything.
        ads->SetInteractable(max && max->IsRewardedReady());
    }
}

void PopupPowerup::OnUseGoldClick() {
    PlayClick();
    if (_acted) return;
    ScreenPlay* screen = _screen.Get();
    bool tooPoor = false;
    // Gold is taken only for a power-up the board runs now.
    if (!PowerupPayment::WithGold(_powerupType, screen != nullptr, tooPoor)) {
        // tooPoor separates a lack of gold from the other refusals, and only the former opens the
        // shop. _acted is still false on this path, so the player can press again afterwards.
        if (PopupManager* popups = PopupManager::Instance(); popups && tooPoor) popups->GetPopup("PopupShop");
        return;
    }
    _acted = true;
    // The pointer is used unchecked here, which relies on WithGold refusing when its second
    // argument is false.
    screen->RunPowerup(_powerupType, "coin");
    Hide();
}

void PopupPowerup::OnUseAdsClick() {
    PlayClick();
    if (_acted) return;
    // No advert for a power-up the board cannot run now; one that can no longer run when the
    // advert pays goes into the stock (Grant).
    if (!PowerupPayment::MayShowAdvert(_powerupType, _screen.Get() != nullptr)) return;
    _acted = true;
    Morrow::MAX::MAXManager* max = Morrow::MAX::MAXManager::Instance();
    if (!max) {
        PowerupPayment::Grant(_screen, _powerupType);
    } else {
        Engine::Log::Info("Show Ads completed");
        if (max->IsRewardedReady()) {
            // Without a model the event still goes out, with an empty level.
            const Game::Domain::GameModel* model = GameManager::CurrentModel();
            Morrow::Firebase::FirebaseManager::EventSeeAd(model ? model->CurLevelStr() : "",
                                                         std::to_string(GameAccess::GameId()), "poup_powerup", "reward");
            // The completion holds only a handle to the screen: the popup is gone by then.
            max->ShowRewardedVideo(
                [screen = _screen, type = _powerupType] { PowerupPayment::ByAdvert(type, screen); },
                [] {}, [] {});
        }
    }
    Hide();
}

}  // namespace Pemmel::GUI
