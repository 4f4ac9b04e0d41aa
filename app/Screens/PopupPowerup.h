// The power-up popup ("PopupPowerup"): opened by a power-up button with an empty stock. It explains
// the power-up and offers it at once for gold ("USE", named "Use") or for a rewarded advert
// ("WatchAd"). Gold is spent only when the board will run the power-up now; an advert that
// completes after the popup (or the play screen) is gone runs the power-up if the board still takes
// it, and otherwise puts one into the player's stock, so a watched advert is never lost. Each
// button acts once.
// Depends on PopupBase, ScreenPlay, MAXManager, FirebaseManager, the player model.
#pragma once

#include "app/Screens/PopupBase.h"
#include "app/Screens/ScreenPlay.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Ui/Button.h"
#include "engine/Ui/Text.h"

#include <string>

namespace Pemmel::GUI {

class PopupPowerup : public PopupBase {
public:
    Engine::Ref<Engine::GameObject> _iconShuffle, _iconSort, _iconHelicopter, _iconHint;
    Engine::Ref<Engine::Text> _txtTitlePowerUp, _txtContentPowerUp, _txtPricePowerUp;
    Engine::Ref<Engine::Button> _btnUseGold, _btnUseAds;

    static std::string TitleOf(PowerupType type);
    static std::string ContentOf(PowerupType type);

    void OnActivated() override;
    void Setup(PowerupType powerupType);
    // Binds the two buttons to run the power-up on `screen`.
    void RegisterUseButton(Engine::Ref<ScreenPlay> screen);
    void OnUseGoldClick();
    void OnUseAdsClick();
    PowerupType Type() const { return _powerupType; }
    // The gold price of the type: GameConfig.PriceHint for a hint, PricePowerUp for the others.
    static float PriceOf(PowerupType type);

private:
    PowerupType _powerupType = PowerupType::Sort;
    Engine::Ref<ScreenPlay> _screen;
    bool _acted = false;
};

}  // namespace Pemmel::GUI
