/*
 * Reports the download size and load progress of the loader found on the same object. The first
 * enabling starts a single routine, which asks for the size, waits for the loader's load and then
 * raises progress each frame. The component subscribes its own handlers to those events, so its
 * slider and text are fed the same way as outside listeners.
 */
#include "assets/AddressablesDownloadProgress.h"

#include "engine/GameObject.h"

#include <cfenv>
#include <cmath>
#include <cstdio>

namespace Morrow::Addressables {

float AddressablesDownloadProgress::Megabytes(std::int64_t bytes) {
    const double hundredths = static_cast<double>(bytes) / 10'000.0;
    return static_cast<float>(std::nearbyint(hundredths) / 100.0);  // the default rounding takes halves to even
}

std::string AddressablesDownloadProgress::MegabyteText(float current, float total) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f / %.2f MB", static_cast<double>(current), static_cast<double>(total));
    return text;
}

void AddressablesDownloadProgress::Awake() { _controller = GetGameObject().GetComponent<AddressablesBase>(); }

void AddressablesDownloadProgress::OnEnable() {
    if (!_started) {
        _started = true;
        ProgressRoutine().Forget();
    }
    // Add hands out tokens from 1 up, so 0 marks an empty slot and a repeated enable cannot
    // subscribe twice.
    if (_tokens[0] == 0) {
        _tokens[0] = onFetchSizeSuccess.Add([this](long size) { OnFetchDownloadSizeSuccess(size); });
        _tokens[1] = onFetchSizeFail.Add([this] { OnFetchDownloadSizeFail(); });
        _tokens[2] = onProgress.Add([this](float p, float c, float t) { OnDownloadProgress(p, c, t); });
    }
}

void AddressablesDownloadProgress::OnDisable() {
    onFetchSizeSuccess.Remove(_tokens[0]);
    onFetchSizeFail.Remove(_tokens[1]);
    onProgress.Remove(_tokens[2]);
    _tokens[0] = _tokens[1] = _tokens[2] = 0;
}

// The argument is cut to whole megabytes, so the text uses _total, which the routine sets before
// raising the event.
void AddressablesDownloadProgress::OnFetchDownloadSizeSuccess(long) {
    if (Engine::Text* t = SizeText.Get()) t->SetText(MegabyteText(0.f, _total));
}

void AddressablesDownloadProgress::OnFetchDownloadSizeFail() {
    if (Engine::Text* t = SizeText.Get()) t->SetText("Download size unknown");
}

void AddressablesDownloadProgress::OnDownloadProgress(float progress, float currentSize, float totalSize) {
    if (Engine::Slider* s = ProgressBar.Get()) s->SetValue(progress);
    if (Engine::Text* t = SizeText.Get()) t->SetText(MegabyteText(currentSize, totalSize));
}

Engine::Task<> AddressablesDownloadProgress::ProgressRoutine() {
    AddressablesBase* controller = _controller.Get();
    if (!controller) co_return;
    AsyncOperationHandle<std::int64_t> size = Addressables::GetDownloadSizeAsync(controller->addressablesPath.RuntimeKey());
    {
        const std::shared_ptr<OperationState> state = size.State();
        Engine::WaitUntil until([state] { return state->IsDone(); });
        co_await until;
    }
    _total = 0.f;
    if (!size.Succeeded()) {
        onFetchSizeFail.Invoke();
    } else {
        _total = Megabytes(size.GetResult());
        onFetchSizeSuccess.Invoke(static_cast<long>(_total));
    }
    size.Release();
    // The loader's load: waited for when none has started yet (loadOnStart off).
    const Engine::Ref<AddressablesBase> loader = _controller;
    // A destroyed loader also ends the wait, since its load could never start.
    Engine::WaitUntil started([loader] { return !loader || loader->asyncOperation().IsValid(); });
    co_await started;
    if (!loader) co_return;
    const AsyncOperationHandle<> handle = loader->asyncOperation();
    if (!onProgress.HasSubscribers()) co_return;
    float current = 0.f;
    while (handle.IsValid() && !handle.IsDone()) {
        // With an unknown or zero total, current stays 0 while the percentage is still reported.
        if (_total > 0.f) current = Megabytes(handle.GetDownloadStatus().DownloadedBytes);
        onProgress.Invoke(handle.GetDownloadStatus().Percent(), current, _total);
        co_await Engine::NextFrame();
    }
    // The loop ends without reporting a finished load, so success needs this last full step; after
    // a failure the last values stay.
    if (handle.Succeeded()) onProgress.Invoke(1.f, _total, _total);
}

}  // namespace Morrow::Addressables
