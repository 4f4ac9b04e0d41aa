// An on/off control (settings switches, tabs). A click flips IsOn; the Checkmark graphic is shown
// only while on; OnValueChanged runs with the new value whenever it changes through a click or
// SetIsOn, never through SetIsOnWithoutNotify.
//
// Toggles sharing a ToggleGroup behave as tabs: turning one on turns the others off (each notifies);
// unless the group allows switching off, a click on the toggle that is on leaves it on (code may still
// turn it off).
// Depends on Selectable, Graphic, UiEvent.
#pragma once

#include "engine/Object.h"
#include "engine/Ui/Selectable.h"
#include "engine/Ui/UiEvent.h"

#include <vector>

namespace Engine {

class ToggleGroup;

class Toggle : public Selectable {
public:
    Ref<Graphic> Checkmark;
    UiEvent<bool> OnValueChanged;

    bool IsOn() const { return _isOn; }
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }
    ToggleGroup* Group() const { return _group.Get(); }
    void SetGroup(ToggleGroup* group);

    void Awake() override { Selectable::Awake(); UpdateCheckmark(); }
    void OnDestroy() override { SetGroup(nullptr); }
    void OnPointerClick(const PointerEventData& e) override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void UpdateCheckmark();

    bool _isOn = false;
    Ref<ToggleGroup> _group;
};

class ToggleGroup : public Component {
public:
    bool AllowSwitchOff = false;

    bool AnyTogglesOn() const;
    // The toggles of the group that still exist, in the order they joined.
    std::vector<Toggle*> Toggles() const;

private:
    friend class Toggle;
    void Register(Toggle& t);
    void Unregister(const Toggle& t);
    // `on` was just turned on: every other toggle goes off.
    void NotifyOn(const Toggle& on, bool notify);

    std::vector<Ref<Toggle>> _toggles;
};

}  // namespace Engine
