// The templates of the game's own screens and popups, in the look of the board: chunky rounded
// buttons, navy backings under white text, cream cards over a dimmed backdrop.
//   Prefabs/UI/Screens/ScreenPlay       the play screen (ScreenPlay)
//   Prefabs/UI/Screens/ScreenMainGame   the main screen with the collection pages (ScreenMainGame)
//   Prefabs/UI/Popups/PopupEndGame      win panel, out-of-space banner, loss boards 0-3
//   Prefabs/UI/Popups/PopupPowerup      the power-up popup
//   Prefabs/UI/Popups/PopupChallenge    the challenge popup and its tier rows
//   Prefabs/UI/Popups/PopupSettings     the settings popup, main and in-play layouts
// Every button carries the object name scripts press it by (WellDone, Close, PlayOn, FreeRevive,
// TryAgain, Use, WatchAd, Sort, Shuffle, Helicopter, Settings, Challenge, Claim, Sound, Vibrate,
// ExitPlay, Shop, Next, Prev). Sizes are canvas units of the 1080 x 1920 reference; every main
// button is at least 128 units (48 dp) high.
//
// The top bar of the play screen spans 160 units from the top of the screen and the power-up band
// 330 units from its bottom; the board is framed between them.
// Depends on World, Template, the UI kit and the screen components.
#pragma once

namespace Engine {
class World;
}

namespace Pemmel::GUI::GameScreenTemplates {

inline constexpr float TopBarHeight = 160.f;
inline constexpr float PowerupBandHeight = 330.f;

// Registers (or replaces) every template above with `world`.
void Register(Engine::World& world);

}  // namespace Pemmel::GUI::GameScreenTemplates
