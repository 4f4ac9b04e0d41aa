// Implemented by components of pooled objects (cars, tunnels, effects) that reset themselves when
// their object is handed out again or parked, instead of relying on Awake/Start, which run only once.
#pragma once

class IPoolObject {
public:
    virtual ~IPoolObject() = default;
    // The object was handed out by Spawn and placed (sent after activation).
    virtual void OnSpawn() = 0;
    // The object is being taken back (sent while it is still active, before it is parked).
    virtual void OnDespawn() = 0;
    // The object was just copied on demand, before its first hand-out.
    virtual void OnCreated() = 0;

protected:
    IPoolObject() = default;
    IPoolObject(const IPoolObject&) = default;
    IPoolObject& operator=(const IPoolObject&) = default;
};
