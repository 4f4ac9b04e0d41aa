// The download size and progress of the reference of the loader beside it (`_controller`, the
// AddressablesBase on the same object): the size once (onFetchSizeSuccess in whole megabytes, or
// onFetchSizeFail), then onProgress(percent, current MB, total MB) each frame until the loader's
// load is done. Megabytes are 1,000,000 bytes rounded to two decimals, halves to even.
// It observes itself: with a bar and a text set, it shows the progress and "0.52 / 1.23 MB".
// The routine starts once per component, waits for the loader's first load instead of reading a
// handle that does not exist yet, and stops with the component or its loader.
// Main thread.
#pragma once

#include "assets/AddressablesBase.h"
#include "assets/AddressablesEvent.h"
#include "assets/IAddressableDownloadProgress.h"
#include "engine/Task.h"
#include "engine/Ui/Slider.h"
#include "engine/Ui/Text.h"

namespace Morrow::Addressables {

class AddressablesDownloadProgress : public Engine::Component, public IAddressableDownloadProgress {
public:
    AddressablesEvent<long> onFetchSizeSuccess;
    AddressablesEvent<> onFetchSizeFail;
    AddressablesEvent<float, float, float> onProgress;

    Engine::Ref<Engine::Slider> ProgressBar;
    Engine::Ref<Engine::Text> SizeText;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void OnFetchDownloadSizeSuccess(long size) override;
    void OnFetchDownloadSizeFail() override;
    void OnDownloadProgress(float progress, float currentSize, float totalSize) override;

    // Bytes as megabytes with two decimals, halves to even (2,345,678 -> 2.35).
    static float Megabytes(std::int64_t bytes);
    // "0.52 / 1.23 MB"
    static std::string MegabyteText(float current, float total);

private:
    Engine::Task<> ProgressRoutine();
    Engine::Ref<AddressablesBase> _controller;
    bool _started = false;
    int _tokens[3] = {0, 0, 0};
    float _total = 0.f;
};

}  // namespace Morrow::Addressables
