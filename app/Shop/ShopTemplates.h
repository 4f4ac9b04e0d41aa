// The templates of the shop, in the look of the game's other popups:
//   Prefabs/UI/Popups/PopupShop        the shop: title, Close, the starter and prime packs, six coin
//                                      packs, the free pack and Restore; each buy button is named
//                                      "Buy_" + its pack ("Buy_Small_Coins_Pack")
//   Prefabs/UI/Shop/ItemRewardView     one reward: picture, amount, bonus mark
//   Prefabs/UI/IAPCanvas               the purchase overlay: message, loading panel with spinner,
//                                      and the store's payment sheet with Buy and Cancel
// Sizes are canvas units of the 1080 x 1920 reference. Depends on the UI kit and the shop's components.
#pragma once

namespace Engine {
class World;
}

namespace ShopTemplates {

// Registers (or replaces) every template above with `world`.
void Register(Engine::World& world);

}  // namespace ShopTemplates
