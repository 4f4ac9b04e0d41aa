// The observer interfaces of the analytics, sign-in and remote-configuration wrapper: scene
// components that implement them hear its outcomes.
#pragma once

#include "monetization/RemoteConfig.h"

#include <string>

namespace Morrow::Firebase {

enum class FirebaseLoginFailReason { Canceled = 0, Faulted = 1, AccessTokenNULL = 2 };

// The client's dependency status: Available, or why the services cannot run.
enum class DependencyStatus {
    Available = 0,
    UnavailableDisabled = 1,
    UnavailableInvalid = 2,
    UnavailableMissing = 3,
    UnavailablePermission = 4,
    UnavailableUpdaterequired = 5,
    UnavailableUpdating = 6,
    UnavailableOther = 7
};

namespace Observe {

class IFirebaseInitalEvent {
public:
    virtual ~IFirebaseInitalEvent() = default;
    virtual void OnInitSuccess() = 0;
    virtual void OnInitFail() = 0;
};

class IFirebaseAuthEvent {
public:
    virtual ~IFirebaseAuthEvent() = default;
    virtual void OnLoginSuccess() = 0;
    virtual void OnLoginFail(FirebaseLoginFailReason reason) = 0;
};

class IFirebaseRemoteConfigEvent {
public:
    virtual ~IFirebaseRemoteConfigEvent() = default;
    virtual void OnFetchValuesSuccess() = 0;
    virtual void OnFetchValuesFail(RemoteConfigFetchFailReason reason) = 0;
    virtual void OnSetValueSuccess(const std::string& key) = 0;
};

}  // namespace Observe
}  // namespace Morrow::Firebase
