// The framework's marker interface of observers and the list that would hold them. Components create
// an empty Signaler; nothing reads it yet.
#pragma once

#include <vector>

namespace Morrow::Addressables {

class IObserver {
public:
    virtual ~IObserver() = default;
};

class Signaler {
public:
    std::vector<IObserver*> observers;
};

}  // namespace Morrow::Addressables
