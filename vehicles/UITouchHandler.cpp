/*
 * Turns a press into a camera ray, filters the object it hits by tag, then calls OnTouched on its
 * car or slot component. An accepted press sets isMouseDown, which blocks further presses until
 * OnPointerUp clears it.
 */
#include "vehicles/UITouchHandler.h"

#include "board/ParkingSlotController.h"
#include "engine/GameObject.h"
#include "engine/Physics.h"
#include "engine/World.h"
#include "vehicles/CarController.h"

#include <algorithm>

void UITouchHandler::Setup(Engine::LayerMaskBits touchableLayerMask, Engine::Camera* mainCamera) {
    touchableLayer = touchableLayerMask;
    _mainCamera = mainCamera;
}

// The switch is static, so this turns taps off for every instance until Start runs.
void UITouchHandler::Awake() { EnabledTouch = false; }

void UITouchHandler::Start() {
    if (!_mainCamera) _mainCamera = Engine::Camera::Main();
    EnabledTouch = true;
    // Filters added before Start are dropped here.
    _tagFilters.clear();
}

void UITouchHandler::OnPointerDown(const Engine::Vector2& screenPosition) {
    if (!EnabledTouch || isMouseDown) return;
    const Engine::Camera* camera = _mainCamera.Get();
    if (!camera) return;
    const Engine::Geometry::Ray ray = camera->ScreenPointToRay(screenPosition);
    Engine::RaycastHit hit;
    if (!GetWorld().Physics().Raycast(ray.Origin, ray.Direction, hit, MaxRayDistance, touchableLayer) || !hit.Collider)
        return;
    Engine::GameObject& object = hit.Collider->GetGameObject();
    // An empty list lets every tag through; with only "Car" listed, a "ParkingSlot" hit returns
    // here and leaves isMouseDown false.
    if (!_tagFilters.empty() && std::find(_tagFilters.begin(), _tagFilters.end(), object.Tag()) == _tagFilters.end())
        return;
    if (object.CompareTag("Car")) {
        CarController* car = object.GetComponent<CarController>();
        // A car that is driving or rolling back takes no tap and does not hold the press either.
        if (car && car->IsInteractable()) {
            isMouseDown = true;
            car->OnTouched();
        }
    } else if (object.CompareTag("ParkingSlot")) {
        if (ParkingSlotController* slot = object.GetComponent<ParkingSlotController>()) slot->OnTouched();
        // Unlike the car branch, this holds the press even when no slot component was found.
        isMouseDown = true;
    }
}

void UITouchHandler::OnPointerUp() { isMouseDown = false; }

void UITouchHandler::SetTagFilter(const std::string& tag) {
    if (std::find(_tagFilters.begin(), _tagFilters.end(), tag) == _tagFilters.end()) _tagFilters.push_back(tag);
}

// Adds to the filters already set; call ClearTagFilter first to replace them.
void UITouchHandler::SetTagsFilter(const std::vector<std::string>& tags) {
    for (const std::string& tag : tags) SetTagFilter(tag);
}

void UITouchHandler::ClearTagFilter() { _tagFilters.clear(); }
