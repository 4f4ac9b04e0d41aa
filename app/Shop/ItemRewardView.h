// One reward on a shop panel: its amount, its picture and, for the packs that give extra, the bonus mark.
#pragma once

#include "app/Domain/ChallengeData.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Ui/Text.h"
#include "engine/Ui/UiImage.h"

class ItemRewardView : public Engine::Component {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/Shop/ItemRewardView";

    Engine::Ref<Engine::Text> _txtAmount;
    Engine::Ref<Engine::UiImage> _icon;
    Engine::Ref<Engine::GameObject> _bonus;

    void Setup(const Game::Domain::RewardData& reward, bool hasBonus);
};
