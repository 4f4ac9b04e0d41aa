/*
 * Takes the box collider from its own object unless one is already set.
 */
#include "board/LevelBounding.h"

void LevelBounding::Awake() {
    if (!_boundBoxCollider) _boundBoxCollider = GetComponent<Engine::BoxCollider>();
}
