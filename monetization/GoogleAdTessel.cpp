#include "monetization/GoogleAdTessel.h"

#include "engine/Async/MainThreadQueue.h"
#include "engine/Log.h"
#include "monetization/ServiceTrace.h"

namespace Morrow::Admob {

void NoAppOpenBannerAds::Init(std::function<void()> done) {
    Engine::MainThreadQueue::Shared().Post(std::move(done));
}

void NoAppOpenBannerAds::LoadAppOpenAd() {}

void GoogleAdTessel::Init() {
    if (_isInitStarted) return;
    _isInitStarted = true;
    ServiceTrace::Service("app_open_banner", "initialising");
    _ads->Init([self = Engine::Ref<GoogleAdTessel>(this)] {
        if (!self) return;
        self->_isInitialized = true;
        ServiceTrace::Service("app_open_banner", "ready");
    });
}

void GoogleAdTessel::ShowAppOpenAd() {
    Engine::Log::Info("[AOA]: show");
    _ads->ShowAppOpenAd();
}

void GoogleAdTessel::LoadAppOpenAd() {
    ++_loadRequests;
    _ads->LoadAppOpenAd();
}

void GoogleAdTessel::ShowBanner(const std::string& placement) {
    Engine::Log::Info("[EBannerAd]: show " + placement);
    _ads->ShowBanner(placement);
}

}  // namespace Morrow::Admob
