// The screen framework's templates in the game's look, and the two trees start-up builds from them:
//   LoadingScreenPath   the loading screen: title, the car, "Loading..." and the bar "SliderLoading"
//   MessageBoxPath      the message box (a MessageBox with its "Message" label); takes no presses
//   EndGamePanelPath    the interim end panel "PopupEndGame": "Message", "ButtonRestartWithGold"
//                       ("Continue") and "ButtonRestart" ("Restart") on a card, over a dimmed backdrop
//                       that keeps presses from the board
//   GoldsPath           the coin effect "Golds": eight coins round its centre, taking no presses
//   UiRootPath          the screen manager's canvas: "ScreenContainer" (with a PemmelAspectFitter),
//                       "Popups" (the popup manager), "LoadingScreen", "RootFx", bound to a GUIManager
//   InterimOverlayPath  the interim play overlay: level and gold at the top, the message box, the
//                       three power-up buttons in the bottom third, the end panel; bound to UIManagerTemp
// Sizes are canvas units of the 1080 x 1920 reference; main buttons are 160 units high or more (well
// above 48 dp). Pictures come from the ImageRegistry by name; a picture that is not there draws as a
// rectangle of the element's own friendly colour instead.
// Depends on World, Template, the UI kit, GUIManager, PopupManager, MessageBox, UIManagerTemp.
#pragma once

class UIManagerTemp;

namespace Engine {
class World;
}

namespace Pemmel::GUI {

class GUIManager;

namespace UiTemplates {

inline constexpr const char* LoadingScreenPath = "Prefabs/UI/LoadingScreen";
inline constexpr const char* MessageBoxPath = "Prefabs/UI/MessageBox";
// Not under Popups/: the interim panel has no popup component and must never stand in for one.
inline constexpr const char* EndGamePanelPath = "Prefabs/UI/Interim/PopupEndGame";
inline constexpr const char* GoldsPath = "Prefabs/UI/Effects/Golds";
inline constexpr const char* UiRootPath = "Prefabs/UI/UiRoot";
inline constexpr const char* InterimOverlayPath = "Prefabs/UI/UIManagerTemp";

inline constexpr int CoinCount = 8;
inline constexpr int ScreensSortingOrder = 0;
inline constexpr int OverlaySortingOrder = 10;

// Registers (or replaces) every template above with `world`.
void Register(Engine::World& world);
// Registers the templates if needed and builds the screen manager's canvas; its manager wakes at once.
GUIManager* CreateUiRoot(Engine::World& world);
// Registers the templates if needed and builds the interim overlay; it wakes at once.
UIManagerTemp* CreateInterimOverlay(Engine::World& world);

}  // namespace UiTemplates
}  // namespace Pemmel::GUI
