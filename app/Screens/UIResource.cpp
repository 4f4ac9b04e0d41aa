/*
 * Keeps a label in step with one resource of the player model. Start gives the watcher a function
 * that picks the observable for the component's type, then draws once. Later change reports arrive
 * in OnObjectChanged, which filters them by type and calls UpdateValue. That reads the amount
 * through CurrentAmount, writes the label and hands the same number to UpdateValueCustom, where
 * UIPowerupView swaps its two objects.
 */
#include "app/Screens/UIResource.h"

#include "app/Screens/PopupManager.h"
#include "app/GameManager.h"
#include "engine/Math.h"
#include "services/SoundManager.h"

namespace Pemmel::GUI {

using Game::Domain::GameModel;
using Game::Domain::ResourceType;

void UIResource::Start() {
    // Copied so that the lambda holds the value and not the component. If _type changed after
    // Start, CurrentAmount would follow it but the watch would stay on the old resource.
    const ResourceType type = _type;
    _watch.Watch(this, [type](GameModel& model) -> Core::Observable* {
        Game::Domain::GameData& data = model.GameData();
        switch (type) {
            case ResourceType::Gold: return &data.Gold;
            case ResourceType::Point: return &data.Point;
            case ResourceType::Sort: return &data.Sort;
            case ResourceType::Shuffle: return &data.Shuffle;
            case ResourceType::Helicopter: return &data.Helicopter;
            case ResourceType::Hint: return &data.Hint;
        }
        return nullptr;
    });
    UpdateValue();
}

void UIResource::OnDestroy() { _watch.Stop(); }

float UIResource::CurrentAmount() const {
    const GameModel* model = GameManager::CurrentModel();
    if (!model) return 0.f;
    switch (_type) {
        case ResourceType::Gold: return model->GetGold();
        case ResourceType::Point: return model->GetPoint();
        case ResourceType::Sort: return static_cast<float>(model->CurSort());
        case ResourceType::Shuffle: return static_cast<float>(model->CurShuffle());
        case ResourceType::Helicopter: return static_cast<float>(model->CurHelicopter());
        case ResourceType::Hint: return static_cast<float>(model->CurHint());
    }
    return 0.f;
}

void UIResource::UpdateValue() {
    const float amount = CurrentAmount();
    if (Engine::Text* text = _txtValue.Get()) {
        std::string shown = Engine::NumberText::General(amount);
        // A report that leaves the number as it was does not touch the label.
        if (text->GetText() != shown) text->SetText(std::move(shown));
    }
    UpdateValueCustom(amount);
}

void UIResource::OnObjectChanged(Core::Observable& ob) {
    // The cast gives null for an observable that is not a Resource, and such a report is ignored.
    const auto* resource = dynamic_cast<const Game::Domain::Resource*>(&ob);
    if (resource && resource->resourceType == _type) UpdateValue();
}

void UIResource::OnShopOpenButtonClick() {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySoundFX(SoundFXID::SOUND_UI_BUTTON_CLICK);
    if (PopupManager* popups = PopupManager::Instance()) popups->GetPopup("PopupShop");
}

void UIPowerupView::UpdateValueCustom(const float amount) {
    // An amount of 0 shows None and hides Amount; an amount of 1 does the reverse.
    if (Engine::GameObject* none = None.Get()) none->SetActive(amount <= 0.f);
    if (Engine::GameObject* owned = Amount.Get()) owned->SetActive(amount > 0.f);
}

}  // namespace Pemmel::GUI
