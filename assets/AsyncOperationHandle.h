// Handles of the asset system's operations: a load, an instantiation, a scene load, a location query,
// a size query or a download. A handle is done once its status is Succeeded or Failed; the result is
// read through the handle's type (AssetTraits). Copies share one operation. Release gives the
// operation's hold on its content back (the content unloads when no handle holds it any more) and
// is safe to call again; a released handle is no longer valid.
// Main thread.
#pragma once

#include "assets/ContentAssets.h"
#include "engine/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace Engine {
class GameObject;
class Scene;
class Component;
}  // namespace Engine

namespace Morrow::Addressables {

class ContentDownload;

enum class AsyncOperationStatus { None, Succeeded, Failed };

struct DownloadStatus {
    std::int64_t DownloadedBytes = 0;
    std::int64_t TotalBytes = 0;
    bool IsDone = false;
    float Percent() const {
        if (TotalBytes <= 0) return IsDone ? 1.f : 0.f;
        return static_cast<float>(static_cast<double>(DownloadedBytes) / static_cast<double>(TotalBytes));
    }
};

// The addresses and bundles a label names.
struct ResourceLocations {
    std::string Label;
    std::vector<std::string> Addresses;
    struct Bundle {
        std::string Sha256;
        std::int64_t Size = 0;
    };
    std::vector<Bundle> Bundles;
};

// The shared state of one operation.
struct OperationState {
    AsyncOperationStatus Status = AsyncOperationStatus::None;
    std::string Error;  // why it failed
    bool Released = false;
    // results (which one depends on the operation)
    std::shared_ptr<const void> Asset;
    Engine::Ref<Engine::GameObject> Object;
    Engine::Scene* Scene = nullptr;
    std::int64_t Size = 0;
    std::shared_ptr<const ResourceLocations> Locations;
    // progress
    std::function<float()> Progress;
    std::function<DownloadStatus()> Download;
    // finishes the operation at once when its content is local; fails it otherwise
    std::function<void()> Complete;
    std::function<void()> OnRelease;

    bool IsDone() const { return Status != AsyncOperationStatus::None; }
    void Succeed() { Status = AsyncOperationStatus::Succeeded; }
    void Fail(std::string why) {
        Error = std::move(why);
        Status = AsyncOperationStatus::Failed;
    }
};

template <class T>
struct AssetTraits {
    // component types: the component of the loaded or new object
    using Result = T*;
    static Result Get(const OperationState& s);
};
template <>
struct AssetTraits<Engine::GameObject> {
    using Result = Engine::GameObject*;
    static Result Get(const OperationState& s) { return s.Object.Get(); }
};
template <>
struct AssetTraits<Engine::Scene> {
    using Result = Engine::Scene*;
    static Result Get(const OperationState& s) { return s.Scene; }
};
template <>
struct AssetTraits<std::int64_t> {
    using Result = std::int64_t;
    static Result Get(const OperationState& s) { return s.Size; }
};
template <>
struct AssetTraits<ResourceLocations> {
    using Result = std::shared_ptr<const ResourceLocations>;
    static Result Get(const OperationState& s) { return s.Locations; }
};
template <>
struct AssetTraits<void> {
    using Result = bool;
    static Result Get(const OperationState& s) { return s.Status == AsyncOperationStatus::Succeeded; }
};
#define CORVANE_SHARED_ASSET(Type)                                                                \
    template <>                                                                                   \
    struct AssetTraits<Type> {                                                                    \
        using Result = std::shared_ptr<const Type>;                                               \
        static Result Get(const OperationState& s) { return std::static_pointer_cast<const Type>(s.Asset); } \
    };
CORVANE_SHARED_ASSET(TextAsset)
CORVANE_SHARED_ASSET(Sprite)
CORVANE_SHARED_ASSET(Texture)
CORVANE_SHARED_ASSET(AnimatorController)
#undef CORVANE_SHARED_ASSET

template <class T = void>
class AsyncOperationHandle {
public:
    using Result = typename AssetTraits<T>::Result;

    AsyncOperationHandle() = default;
    explicit AsyncOperationHandle(std::shared_ptr<OperationState> state) : _state(std::move(state)) {}
    template <class U>
    explicit AsyncOperationHandle(const AsyncOperationHandle<U>& other) : _state(other.State()) {}

    bool IsValid() const { return _state && !_state->Released; }
    bool IsDone() const { return IsValid() && _state->IsDone(); }
    AsyncOperationStatus Status() const { return IsValid() ? _state->Status : AsyncOperationStatus::None; }
    bool Succeeded() const { return Status() == AsyncOperationStatus::Succeeded; }
    Result GetResult() const { return IsValid() ? AssetTraits<T>::Get(*_state) : Result{}; }
    const std::string& OperationException() const {
        static const std::string none;
        return _state ? _state->Error : none;
    }
    float PercentComplete() const {
        if (!IsValid()) return 0.f;
        if (_state->IsDone()) return 1.f;
        return _state->Progress ? _state->Progress() : 0.f;
    }
    DownloadStatus GetDownloadStatus() const {
        if (!IsValid()) return {};
        DownloadStatus d = _state->Download ? _state->Download() : DownloadStatus{};
        d.IsDone = _state->IsDone();
        return d;
    }
    // Finishes the operation now when its content is local (built in or cached). Content that would
    // have to come over the network fails at once with a message instead of freezing the frame.
    Result WaitForCompletion() {
        if (IsValid() && !_state->IsDone() && _state->Complete) _state->Complete();
        return GetResult();
    }
    void Release() {
        if (!_state || _state->Released) return;
        _state->Released = true;
        if (auto release = std::move(_state->OnRelease)) release();
    }
    const std::shared_ptr<OperationState>& State() const { return _state; }

private:
    std::shared_ptr<OperationState> _state;
};

}  // namespace Morrow::Addressables
