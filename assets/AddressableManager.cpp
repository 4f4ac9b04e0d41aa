/*
 * Turns the handle-based operations of Addressables into callbacks. The routines start an
 * operation, wait frame by frame until its shared state is done, then report success or failure
 * once. Size and download handles are released before the final report, while scene handles stay
 * held. The map of loaded templates is filled by the templates in the header; the code here looks
 * entries up and gives all their holds back at shutdown.
 */
#include "assets/AddressableManager.h"

namespace Morrow::Addressables {

void AddressableManager::OnDestroy() {
    // Each entry owns one hold on its load, so the holds are given back while the handles can
    // still be reached through the map.
    for (auto& [key, cached] : _dictLoadedAssets) cached.Handle.Release();
    _dictLoadedAssets.clear();
    Singleton<AddressableManager>::OnDestroy();
}

void AddressableManager::Report(const FailCallback& onFail, const std::string& error) {
    Engine::Log::Warning("Addressables | " + error);
    if (onFail) onFail(error);
}

bool AddressableManager::IsCached(const std::string& keyName) const {
    auto it = _dictLoadedAssets.find(keyName);
    // An entry can outlive its object. Such an entry counts as not cached, although it stays in
    // the map until a later load of the same key drops it.
    return it != _dictLoadedAssets.end() && it->second.Object;
}

const Engine::Template* AddressableManager::CachedTemplate(const std::string& keyName) const {
    auto it = _dictLoadedAssets.find(keyName);
    if (it == _dictLoadedAssets.end() || !it->second.Handle.IsValid()) return nullptr;
    // For template loads the operation's Asset is the Engine::Template itself, stored as a void
    // pointer, so this cast restores its real type. The pointer is borrowed from the entry.
    return static_cast<const Engine::Template*>(it->second.Handle.State()->Asset.get());
}

AsyncOperationHandle<Engine::Scene> AddressableManager::LoadSceneAsync(const std::string& sceneName,
                                                                       Engine::LoadSceneMode loadSceneMode, bool activeOnLoad) {
    return Addressables::LoadSceneAsync(sceneName, loadSceneMode, activeOnLoad, 100);
}

void AddressableManager::LoadSceneAsync(const std::string& sceneName, Engine::LoadSceneMode loadSceneMode,
                                        std::function<void(bool)> OnComplete) {
    // Copied before the next line moves OnComplete into the routine.
    HandleLoadScene = OnComplete;
    SceneRoutine(Addressables::LoadSceneAsync(sceneName, loadSceneMode, true, 100), std::move(OnComplete)).Forget();
}

Engine::Task<> AddressableManager::SceneRoutine(AsyncOperationHandle<Engine::Scene> handle, std::function<void(bool)> onComplete) {
    const std::shared_ptr<OperationState> state = handle.State();
    Engine::WaitUntil until([state] { return state->IsDone(); });
    co_await until;
    if (!handle.Succeeded()) Engine::Log::Warning("Addressables | " + handle.OperationException());
    // The scene stays loaded: its handle is held for the rest of the run.
    if (onComplete) onComplete(handle.Succeeded());
}

void AddressableManager::PrecheckDownload(const std::string& label, std::function<void(bool)> callback, FailCallback onFail) {
    // The routine takes its arguments by value, because the caller's label may be gone by the time
    // the coroutine resumes.
    PrecheckRoutine(label, std::move(callback), std::move(onFail)).Forget();
}

Engine::Task<> AddressableManager::PrecheckRoutine(std::string label, std::function<void(bool)> callback, FailCallback onFail) {
    AsyncOperationHandle<std::int64_t> size = Addressables::GetDownloadSizeAsync(label);
    const std::shared_ptr<OperationState> state = size.State();
    Engine::WaitUntil until([state] { return state->IsDone(); });
    co_await until;
    // The outcome is copied out first, so nothing below reads the handle after Release.
    const bool ok = size.Succeeded();
    const std::int64_t bytes = size.GetResult();
    const std::string error = size.OperationException();
    size.Release();
    if (!ok) {
        Report(onFail, "download check of '" + label + "' failed: " + error);
        co_return;
    }
    if (callback) callback(bytes != 0);
}

void AddressableManager::DownloadRemoteAssets(const std::string& label, std::function<void(float)> callback, FailCallback onFail) {
    DownloadRoutine(label, std::move(callback), std::move(onFail)).Forget();
}

Engine::Task<> AddressableManager::DownloadRoutine(std::string label, std::function<void(float)> callback, FailCallback onFail) {
    AsyncOperationHandle<std::int64_t> size = Addressables::GetDownloadSizeAsync(label);
    {
        const std::shared_ptr<OperationState> state = size.State();
        Engine::WaitUntil until([state] { return state->IsDone(); });
        co_await until;
    }
    const bool sized = size.Succeeded();
    const std::int64_t bytes = size.GetResult();
    const std::string sizeError = size.OperationException();
    size.Release();
    if (!sized) {
        Report(onFail, "download of '" + label + "' failed: " + sizeError);
        co_return;
    }
    // Nothing is missing, so the caller gets its final 1 without a download being started.
    if (bytes == 0) {
        if (callback) callback(1.f);
        co_return;
    }
    AsyncOperationHandle<void> download = Addressables::DownloadDependenciesAsync(label);
    for (;;) {
        // Testing for the end before reporting progress makes the last callback either 1 or the
        // failure, with no partial value after it.
        if (download.IsDone()) {
            const bool ok = download.Succeeded();
            const std::string error = download.OperationException();
            download.Release();
            if (ok) {
                if (callback) callback(1.f);
            } else {
                Report(onFail, "download of '" + label + "' failed: " + error);
            }
            co_return;
        }
        if (callback) callback(download.PercentComplete());
        co_await Engine::NextFrame();
    }
}

}  // namespace Morrow::Addressables
