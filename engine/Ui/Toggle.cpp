/*
 * Keeps a toggle's state, its checkmark and its group's single choice in step. Clicks and setters
 * go through Set, which updates the toggle first and then lets the group switch the others off, so
 * their events come before its own. The group writes the other toggles' state directly instead of
 * calling Set.
 */
#include "engine/Ui/Toggle.h"

#include <algorithm>

namespace Engine {

void Toggle::SetGroup(ToggleGroup* group) {
    if (_group.Get() == group) return;
    if (ToggleGroup* old = _group.Get()) old->Unregister(*this);
    _group = group;
    if (group) {
        group->Register(*this);
        // A toggle that joins while on takes over the group's choice, and the one it replaces is
        // notified.
        if (_isOn) group->NotifyOn(*this, true);
    }
}

void Toggle::Set(bool on, bool notify) {
    if (on == _isOn) return;
    ToggleGroup* group = _group.Get();
    _isOn = on;
    UpdateCheckmark();
    // Listeners run by NotifyOn may destroy this toggle, so the reference is tested before its own
    // event is raised.
    const Ref<Toggle> self(this);
    if (on && group) group->NotifyOn(*this, notify);
    if (notify && self) OnValueChanged.Invoke(on);
}

void Toggle::UpdateCheckmark() {
    if (Graphic* mark = Checkmark.Get()) mark->SetEnabled(_isOn);
}

void Toggle::OnPointerClick(const PointerEventData& /*e*/) {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    // A tab that is on stays on when clicked: a group that may not be empty keeps its choice.
    if (_isOn && Group() && !Group()->AllowSwitchOff) return;
    SetIsOn(!_isOn);
}

bool ToggleGroup::AnyTogglesOn() const {
    const std::vector<Toggle*> all = Toggles();
    return std::any_of(all.begin(), all.end(), [](const Toggle* t) { return t->IsOn(); });
}

std::vector<Toggle*> ToggleGroup::Toggles() const {
    std::vector<Toggle*> out;
    for (const Ref<Toggle>& t : _toggles)
        if (Toggle* p = t.Get()) out.push_back(p);
    return out;
}

void ToggleGroup::Register(Toggle& t) {
    // Entries of destroyed toggles are cleared whenever one joins or leaves.
    std::erase_if(_toggles, [](const Ref<Toggle>& r) { return !r; });
    _toggles.emplace_back(&t);
}

void ToggleGroup::Unregister(const Toggle& t) {
    std::erase_if(_toggles, [&t](const Ref<Toggle>& r) { return !r || r.Get() == &t; });
}

void ToggleGroup::NotifyOn(const Toggle& on, bool notify) {
    for (Toggle* t : Toggles()) {
        if (t == &on || !t->IsOn()) continue;
        t->_isOn = false;
        t->UpdateCheckmark();
        if (notify) t->OnValueChanged.Invoke(false);
    }
}

}  // namespace Engine
