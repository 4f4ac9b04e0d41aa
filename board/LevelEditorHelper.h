// A debug aid for level authors: play the board faster or slower. At most one lives in a scene; the
// other flags are for the authoring tools and the game does not read them.
#pragma once

#include "engine/Component.h"
#include "engine/Object.h"

class LevelEditorHelper : public Engine::Component {
public:
    // The stored helper; when none is stored, the first one found in the scene. A different one found
    // later is destroyed, so only one ever acts.
    static LevelEditorHelper* Instance();

    void OnDisable() override;

    // Every game-time wait and movement speeds up or slows down with it.
    void SetGameSpeed(float speed);
    void ResetGameSpeed();

    bool ShowBlockInfo = false;
    bool ShowBoundingGizmos = false;
    float GameSpeed = 1.f;
    bool RandomColor = false;

private:
    static inline Engine::Ref<LevelEditorHelper> _instance;
};
