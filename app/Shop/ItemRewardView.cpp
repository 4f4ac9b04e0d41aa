/*
 * Fills one reward view in a single call, skipping absent widgets and keeping the present picture
 * when the reward names none.
 */
#include "app/Shop/ItemRewardView.h"

#include "engine/Math.h"

void ItemRewardView::Setup(const Game::Domain::RewardData& reward, const bool hasBonus) {
    if (Engine::Text* amount = _txtAmount.Get()) amount->SetText(Engine::NumberText::General(reward.Value));
    if (Engine::UiImage* icon = _icon.Get(); icon && !reward.Icon.empty()) icon->Sprite = reward.Icon;
    if (Engine::GameObject* bonus = _bonus.Get()) bonus->SetActive(hasBonus);
}
