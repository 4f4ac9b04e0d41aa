// Base of the game's long-lived scene components (sound, configuration, the game and level managers):
// one registered instance per concrete type, reached through T::Instance().
//
// When the component wakes:
//   persistent (IsPersistence set): the first one registers and is moved to the scene that survives
//     scene loads; a later one destroys its own scene object (a manager placed in every scene that is
//     loaded again must not double up), while its own Awake still runs to the end.
//   non-persistent: it registers, replacing any earlier one (the newest scene's manager wins).
// Destroying the registered instance clears the registration; destroying a duplicate leaves it.
// A derived class with its own Awake calls Singleton<T>::Awake() first.
#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/World.h"

template <class T>
class Singleton : public Engine::Component {
public:
    // The registered instance, or null when none is registered or it has been destroyed (also when its
    // world is gone: the handle tests as null, so nothing leaks from one world into the next).
    static T* Instance() { return _instance.Get(); }

    void Awake() override {
        T* const self = static_cast<T*>(this);
        if (!IsPersistence) {
            _instance = self;
            return;
        }
        if (!_instance) {
            _instance = self;
            GetWorld().DontDestroyOnLoad(&GetGameObject());
        } else if (_instance.Get() != self) {
            GetWorld().Destroy(&GetGameObject());
        }
    }

    void OnDestroy() override {
        // Compare the raw address: the handle already reads null once its object is marked destroyed.
        if (_instance.Raw() == static_cast<T*>(this)) _instance.Reset();
    }

protected:
    Singleton() = default;

    // Set by the derived class (constructor) before the component wakes.
    bool IsPersistence = false;

private:
    static inline Engine::Ref<T> _instance;
};
