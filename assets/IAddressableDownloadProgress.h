// Observer of a download-progress component: the size in whole megabytes, a failed size query, and
// progress 0..1 with the megabytes downloaded and in all.
#pragma once

namespace Morrow::Addressables {

class IAddressableDownloadProgress {
public:
    virtual ~IAddressableDownloadProgress() = default;
    virtual void OnFetchDownloadSizeSuccess(long size) = 0;
    virtual void OnFetchDownloadSizeFail() = 0;
    virtual void OnDownloadProgress(float progress, float currentSize, float totalSize) = 0;
};

}  // namespace Morrow::Addressables
