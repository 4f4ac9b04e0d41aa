// The asset system: content by address, built into the game or delivered remotely.
//
// An address resolves, in order, to an entry of the remote catalogue (a bundle in the content cache,
// downloaded when needed) or to the game's own resources: a text under resources/, a picture of the
// game's art, a registered template or a registered scene. Loads share content by address and count
// their holds: the content unloads when the last handle on it is released (a template's hidden
// object is destroyed, a downloaded picture leaves the image registry). A cached bundle's size and
// SHA-256 are checked before it is used; one that does not match is removed and never used.
//
// Remote content: the catalogue (catalog.json) and bundles come from ContentUrl (the backend's
// "/content/" folder or any static server) through a transport of its own on worker threads; the
// last catalogue is kept in the data folder so cached content loads offline. Downloads are
// ContentDownloads (hashed and written off the main thread, resumed, atomic).
//
// Main thread. Every operation returns at once; handles complete in a later frame (a local load
// completes at once with WaitForCompletion).
#pragma once

#include "assets/AsyncOperationHandle.h"
#include "assets/ContentCache.h"
#include "assets/ContentCatalog.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Scene.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Platform {
class IHttpTransport;
}
namespace Engine {
class Template;
class Transform;
}  // namespace Engine

namespace Morrow::Addressables {

template <class T>
typename AssetTraits<T>::Result AssetTraits<T>::Get(const OperationState& s) {
    Engine::GameObject* o = s.Object.Get();
    return o ? o->GetComponent<T>() : nullptr;
}

struct AddressablesSettings {
    std::string ContentUrl;             // "http://127.0.0.1:8765/content" ; empty: built-in content only
    std::filesystem::path DataDir;      // the cache's home (the game's data folder)
    std::int64_t CacheCapBytes = ContentCache::DefaultCapBytes;
    std::shared_ptr<Platform::IHttpTransport> Transport;  // tests may bring their own; else made from ContentUrl
};

// What a load asks for.
enum class AssetKind { Text, Picture, Template, Animation };

template <class T>
constexpr AssetKind KindOf() {
    if constexpr (std::is_same_v<T, TextAsset>) return AssetKind::Text;
    else if constexpr (std::is_same_v<T, Sprite> || std::is_same_v<T, Texture>) return AssetKind::Picture;
    else if constexpr (std::is_same_v<T, AnimatorController>) return AssetKind::Animation;
    else return AssetKind::Template;
}

class Addressables {
public:
    static void Configure(AddressablesSettings settings);
    // Forgets the configuration and every loaded content (tests; the end of a run).
    static void Reset();
    static bool RemoteConfigured();
    static ContentCache* Cache();
    // The catalogue in use (the last one fetched or kept); null before any.
    static const ContentCatalog* Catalog();

    template <class T>
    static AsyncOperationHandle<T> LoadAssetAsync(const std::string& address) {
        return AsyncOperationHandle<T>(Load(address, KindOf<T>(), std::is_same_v<T, Texture>));
    }
    // A new copy of the template at `address` under `parent`; the caller releases it (ReleaseInstance).
    static AsyncOperationHandle<Engine::GameObject> InstantiateAsync(const std::string& address,
                                                                     Engine::Transform* parent = nullptr);
    static bool ReleaseInstance(Engine::GameObject* instance);
    // Loads a scene by address. Loading an address whose scene this system already holds, additively,
    // shares that scene; it unloads when the last handle on it is released.
    static AsyncOperationHandle<Engine::Scene> LoadSceneAsync(const std::string& address, Engine::LoadSceneMode mode,
                                                              bool activateOnLoad = true, int priority = 100);
    static AsyncOperationHandle<ResourceLocations> LoadResourceLocationsAsync(const std::string& label);
    // Bytes still to download for the label, or for one address (what the cache lacks); fails when the
    // catalogue cannot be had.
    static AsyncOperationHandle<std::int64_t> GetDownloadSizeAsync(const std::string& label);
    // Downloads every bundle of the label into the cache; fails naming the first bundle that failed.
    static AsyncOperationHandle<void> DownloadDependenciesAsync(const std::string& label);

    template <class T>
    static void Release(AsyncOperationHandle<T>& handle) {
        handle.Release();
    }

    // A fresh catalogue from the server on the next query (a label published meanwhile).
    static void RefreshCatalog();

private:
    static std::shared_ptr<OperationState> Load(const std::string& address, AssetKind kind, bool asTexture);
};

// Why `address` may not name built-in content: empty when it may (no "..", no '\', not absolute).
std::string BuiltInAddressProblem(const std::string& address);

}  // namespace Morrow::Addressables
