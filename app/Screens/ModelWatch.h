// One observer registration on a value of the player's model, undone safely: the registration is
// only removed from the model it was made on, and only while that model still exists (the game
// manager may replace its model, and screens may outlive the manager at shutdown).
// Depends on GameManager, Observable.
#pragma once

#include "app/Core/Observable.h"
#include "app/Domain/GameModel.h"
#include "app/GameManager.h"
#include "engine/Object.h"

#include <functional>

namespace Pemmel::GUI {

class ModelWatch {
public:
    using Select = std::function<Core::Observable*(Game::Domain::GameModel&)>;

    // Registers `observer` on the value `select` picks from the current model; false without one.
    bool Watch(Core::IObserver* observer, const Select& select) {
        Stop();
        GameManager* owner = GameManager::Instance();
        Game::Domain::GameModel* model = owner ? owner->GameModel() : nullptr;
        Core::Observable* target = model ? select(*model) : nullptr;
        if (!target) return false;
        target->AddObserver(observer);
        _owner = owner;
        _model = model;
        _target = target;
        _observer = observer;
        return true;
    }
    void Stop() {
        GameManager* owner = _owner.Get();
        if (owner && _model && owner->GameModel() == _model && _target) _target->RemoveObserver(_observer);
        _owner.Reset();
        _model = nullptr;
        _target = nullptr;
        _observer = nullptr;
    }

private:
    Engine::Ref<GameManager> _owner;
    Game::Domain::GameModel* _model = nullptr;
    Core::Observable* _target = nullptr;
    Core::IObserver* _observer = nullptr;
};

}  // namespace Pemmel::GUI
