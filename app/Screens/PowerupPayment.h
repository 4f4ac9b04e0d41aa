// The one place a power-up is paid for: from the player's stock, with gold, or by a rewarded advert
// (whose reward goes into the stock when the power-up can no longer run). The stock and the gold are
// taken only for a power-up the board runs now, and every payment is told to analytics with how it
// was made ("free", "coin", "iaa"; the hint tells its own use_hint as it starts). The play screen, the power-up popup and the helicopter's own
// advert button (through the board's host) pay here.
#pragma once

#include "app/Screens/ScreenPlay.h"

namespace Pemmel::GUI {

class PowerupPayment {
public:
    // The player's stock of `type` (0 without a player).
    static int Stock(PowerupType type);
    // The gold a use of `type` costs (`PriceHint` for the hint, `PricePowerUp` for the others).
    static float Price(PowerupType type);
    // Spends one of the stock on a use that runs now; false, with nothing spent, when the board
    // cannot run it.
    static bool FromStock(PowerupType type);
    // Takes the power-up's price in gold for a use that runs now on a play screen that is up; false,
    // with nothing taken, when the player has too little gold (`tooPoor` set) or the use cannot run.
    static bool WithGold(PowerupType type, bool screenUp, bool& tooPoor);
    // Whether an advert may be shown to pay for a use: only for one the board runs now on a play
    // screen that is up (a power-up that would change nothing is not sold by advert either).
    static bool MayShowAdvert(PowerupType type, bool screenUp);
    // A watched advert paid for a use: told to analytics, then granted.
    static void ByAdvert(PowerupType type, const Engine::Ref<ScreenPlay>& screen);
    // Runs a use that has been paid for; when it can no longer run (the screen or the board has moved
    // on), the power-up goes into the stock instead.
    static void Grant(const Engine::Ref<ScreenPlay>& screen, PowerupType type);
    // A use paid for that gave nothing (a hint with no answer) goes back into the stock.
    static void Refund(PowerupType type);
    // The first loss of a level gives one hint (once a level; a restart does not give another).
    static void GiveHintForLoss();
    // A helicopter taken from the stock by the helicopter's own button (the board runs it itself).
    static void SpendHelicopter();
    // A helicopter the button's advert paid for when the board could no longer run it: into the stock.
    static void StockHelicopter();
};

}  // namespace Pemmel::GUI
