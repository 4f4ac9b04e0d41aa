/*
 * Applies a debug speed by writing it to the global engine time scale and mirroring it in
 * GameSpeed; disabling the component restores normal time but leaves GameSpeed at its last value.
 */
#include "board/LevelEditorHelper.h"

#include "engine/Time.h"
#include "engine/World.h"

LevelEditorHelper* LevelEditorHelper::Instance() {
    Engine::World* world = Engine::World::CurrentOrNull();
    LevelEditorHelper* found = world ? world->FindObjectOfType<LevelEditorHelper>() : nullptr;
    if (!_instance) {
        _instance = found;
    } else if (found && found != _instance.Get()) {
        // The duplicate's whole game object goes, not just the component.
        found->GetWorld().Destroy(&found->GetGameObject());
    }
    return _instance.Get();
}

void LevelEditorHelper::OnDisable() { Engine::Time::SetTimeScale(1.f); }

void LevelEditorHelper::SetGameSpeed(float speed) {
    GameSpeed = speed;
    Engine::Time::SetTimeScale(speed);
}

void LevelEditorHelper::ResetGameSpeed() {
    GameSpeed = 1.f;
    Engine::Time::SetTimeScale(1.f);
}
