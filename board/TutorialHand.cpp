/*
 * Shows a bobbing hand over a car the player could tap. Each LateUpdate first tries the hint set
 * by PointAt; without a valid one it falls back to the tutorial lesson, which picks a playable car
 * and ends once a car is set going. Both draw through ShowAt, on the canvas built in Awake.
 */
#include "board/TutorialHand.h"

#include "board/GameAccess.h"
#include "board/LevelManager.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Ui/Canvas.h"
#include "engine/Ui/RectTransform.h"
#include "engine/Ui/UiFactory.h"
#include "engine/Ui/UiImage.h"
#include "engine/World.h"
#include "vehicles/CarController.h"
#include "vehicles/UITouchHandler.h"

#include <cmath>

namespace {
Engine::Ref<TutorialHand> g_hand;
}

TutorialHand* TutorialHand::Instance() { return g_hand.Get(); }

// Stores the car's generation and the current level with the hint, so ShowHint can tell when the
// car was reused or the level changed. A null car clears the hint.
void TutorialHand::PointAt(CarController* car) {
    _hint = Engine::Ref<CarController>(car);
    _hintGeneration = car ? car->Generation() : 0;
    const LevelManager* levelManager = LevelManager::Instance();
    _hintLevel = levelManager ? levelManager->GetLevelConfig() : nullptr;
}

bool TutorialHand::ShowHint() {
    CarController* car = _hint.Get();
    if (!car) return false;
    const LevelManager* levelManager = LevelManager::Instance();
    // The manager test comes first, so a missing manager leaves `keep` false and the loop below
    // never dereferences it.
    bool keep = levelManager && !levelManager->IsSettingUp() && levelManager->GetLevelConfig() == _hintLevel &&
                car->Generation() == _hintGeneration && car->GetGameObject().ActiveInHierarchy() &&
                car->Car_State() == CarController::CarState::Waiting && !car->IsMoving();
    // Any car set going (the hinted one or another) ends the hint: the board is no longer the one it read.
    if (keep)
        for (const CarController* other : levelManager->Cars())
            if (other && other->GetGameObject().ActiveInHierarchy() && other->IsMoving()) keep = false;
    // One failed check drops the hint for good; only another PointAt brings it back. LateUpdate
    // then goes on to the lesson in the same frame.
    if (!keep) {
        _hint.Reset();
        return false;
    }
    ShowAt(*car);
    return true;
}

void TutorialHand::ShowAt(const CarController& target) {
    const Engine::Transform& car = target.GetTransform();
    GetTransform().SetPosition(car.Position() + Engine::Vector3{0.f, 1.6f, 0.f});
    if (Engine::Canvas* canvas = _canvas.Get()) canvas->GetGameObject().SetActive(true);
    if (Engine::RectTransform* hand = _hand.Get()) {
        // The finger taps the car: a gentle bob, the tip always over it; it holds still with the
        // rest of the board when nobody touches it (ambient time).
        const float bob = 0.5f + 0.5f * std::sin(static_cast<float>(Engine::Time::AmbientTime()) * 6.f);
        // The sine is mapped from -1..1 to 0..1, so the height swings between 20 and 46.
        hand->SetAnchoredPosition({18.f, 20.f + 26.f * bob});
    }
}

void TutorialHand::Awake() {
    g_hand = Engine::Ref<TutorialHand>(this);
    SetTicks(Engine::TickLateUpdate);
    Engine::Canvas* canvas = Engine::UiFactory::CreateWorldCanvas(GetWorld(), "TutorialHandCanvas", GetGameObject(),
                                                                 Engine::Vector3{0.f}, {160.f, 220.f}, 0.012f, 0.45f, -50);
    Engine::UiImage* hand = Engine::UiFactory::CreateImage(canvas->GetTransform(), "Hand", {1.f, 1.f, 1.f, 1.f}, {150.f, 150.f});
    hand->Sprite = "icon_hand";
    hand->RaycastTarget = false;  // the tap goes to the car under it
    _canvas = canvas;
    _hand = hand->GetRectTransform();
    canvas->GetGameObject().SetActive(false);
}

bool TutorialHand::IsShown() const {
    const Engine::Canvas* canvas = _canvas.Get();
    return canvas && canvas->GetGameObject().ActiveSelf();
}

// Forgets the lesson's target as well, so the next showing picks a car afresh. A hint is left
// alone.
void TutorialHand::Hide() {
    _target.Reset();
    if (Engine::Canvas* canvas = _canvas.Get()) canvas->GetGameObject().SetActive(false);
}

void TutorialHand::LateUpdate() {
    if (ShowHint()) return;
    const LevelManager* levelManager = LevelManager::Instance();
    const LevelConfig* level = levelManager ? levelManager->GetLevelConfig() : nullptr;
    // Comparing pointers alone would miss a rebuild of the same level, so setting up also resets
    // the lesson.
    if (level != _level || (levelManager && levelManager->IsSettingUp())) {
        // A new build of a level: the lesson starts again on level 1.
        _level = level;
        _done = false;
    }
    // The index counts from zero: index 0 is compared as level 1.
    if (!levelManager || !level || _done || GameAccess::CurLevelIndex() + 1 != TutorialLevel) {
        Hide();
        return;
    }
    // Unlike `_done`, this only pauses the lesson; the hand returns once touch is enabled again.
    if (levelManager->IsSettingUp() || !UITouchHandler::EnabledTouch) {
        Hide();
        return;
    }
    // The first tap that sets a car going ends the lesson.
    for (const CarController* car : levelManager->Cars())
        if (car && (car->IsMoving() || car->Car_State() != CarController::CarState::Waiting)) {
            _done = true;
            Hide();
            return;
        }
    // The chosen car is kept between frames, so the hand does not jump when the list of playable
    // cars changes.
    CarController* target = _target.Get();
    if (!target) {
        const std::vector<CarController*> playable = levelManager->GetPlayableCars();
        if (playable.empty()) {
            Hide();
            return;
        }
        target = playable.front();
        _target = target;
    }
    ShowAt(*target);
}
