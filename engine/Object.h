// Base of everything the scene owns (game objects and components) and the handle that outlives it.
//
// An object carries a shared life token. Destroy() marks the token at once (the engine's "null test"
// turns true), while the memory is freed at the end of the frame. A Ref<T> keeps the token, never the
// object, alive: Get() returns nullptr once the object is destroyed, so code that keeps an object
// across frames, and routines or tweens that outlive their object, never reach freed memory.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>

namespace Engine {

struct LifeToken {
    bool Destroyed = false;
};

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { _life->Destroyed = true; }

    const std::shared_ptr<LifeToken>& Life() const { return _life; }
    bool IsDestroyed() const { return _life->Destroyed; }
    // Creation number; stable, unique within a run, used for deterministic ordering.
    std::uint64_t InstanceId() const { return _instanceId; }

protected:
    void MarkDestroyed() { _life->Destroyed = true; }

private:
    friend class World;
    std::shared_ptr<LifeToken> _life = std::make_shared<LifeToken>();
    std::uint64_t _instanceId = NextInstanceId();
    static std::uint64_t NextInstanceId() {
        static std::uint64_t next = 1;
        return next++;
    }
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : _ptr(object) {
        if (object) _life = object->Life();
    }
    Ref(T& object) : Ref(&object) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : _ptr(other.Raw()), _life(other.Token()) {}

    // The object, or nullptr once it has been destroyed.
    T* Get() const { return (_life && !_life->Destroyed) ? _ptr : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const {
        T* p = Get();
        if (!p) {
            std::fprintf(stderr, "Engine: access to a destroyed or missing object through Ref\n");
            std::abort();
        }
        return p;
    }
    T& operator*() const { return *operator->(); }
    void Reset() {
        _ptr = nullptr;
        _life.reset();
    }

    // Same object (two gone handles are equal, like two nulls).
    template <class U>
    bool operator==(const Ref<U>& o) const {
        return static_cast<const void*>(Get()) == static_cast<const void*>(o.Get());
    }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const T* p) const { return Get() == p; }

    T* Raw() const { return _ptr; }
    const std::shared_ptr<LifeToken>& Token() const { return _life; }

private:
    T* _ptr = nullptr;
    std::shared_ptr<LifeToken> _life;
};

// Null test for a handle or a raw pointer in one spelling.
template <class T>
bool IsAlive(const Ref<T>& r) {
    return static_cast<bool>(r);
}

}  // namespace Engine
