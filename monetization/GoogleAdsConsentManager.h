// The consent step before the app-open and banner advert client starts. It asks the service backend
// for the consent information of the install's region (GET /v1/consent/info); where consent is
// required and the player has not answered yet it shows the game's own consent form (ConsentForm)
// and keeps the answer in the settings ("ConsentAnswer": "consent" or "do_not_consent"). The step
// ends — CallBackConsentFinish runs, once — when the form is answered, when no form is needed, and
// when the information cannot be had; start-up's time limit covers an answer of the service that
// never comes.
//
// Personalised adverts are asked for only where consent is not required, or the player consented.
// A refusal, a region that requires consent without an answer, and consent information that could
// not be had (with no earlier answer) all mean non-personalised requests.
//
// The debug region (the setting "ConsentDebugRegion": "EEA" or "other") is sent only by debug builds;
// release builds (NDEBUG) never send it, whatever the settings say.
// Log lines start with "[Consent]: ". Main thread only.
#pragma once

#include "engine/Component.h"
#include "monetization/ConsentForm.h"

#include <functional>
#include <string>

namespace Morrow::Admob {

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };
enum class PrivacyOptionsRequirementStatus { Unknown, NotRequired, Required };

const char* ConsentStatusName(ConsentStatus s);
const char* PrivacyOptionsName(PrivacyOptionsRequirementStatus s);

class GoogleAdsConsentManager : public Engine::Component {
public:
    static constexpr const char* AnswerKey = "ConsentAnswer";
    static constexpr const char* DebugRegionKey = "ConsentDebugRegion";
#ifdef NDEBUG
    static constexpr bool BuildAllowsDebugRegion = false;
#else
    static constexpr bool BuildAllowsDebugRegion = true;
#endif

    std::function<void()> CallBackConsentFinish;
    bool isInitConsent = false;
    // Whether the debug region setting is honoured (the build's choice; tests of release behaviour clear it).
    bool AllowDebugRegion = BuildAllowsDebugRegion;
    int RequestTimeoutMs = 2500;

    // Starts the consent step once; `callback` runs when it ends (whatever the player chose).
    void StartConsent(std::function<void()> callback);
    // The privacy-options form (the consent form again); its answer replaces the stored one.
    void OpenPrivacyOptions();

    bool CanRequestAds() const;
    bool CanPersonaliseAds() const;
    ConsentStatus Status() const { return _status; }
    PrivacyOptionsRequirementStatus PrivacyOptions() const { return _privacy; }
    bool IsPrivacyOptionsRequired() const { return _privacy == PrivacyOptionsRequirementStatus::Required; }
    bool IsFormShown() const { return _form.IsOpen(); }
    bool IsFinished() const { return _finished; }
    // The region the backend answered for ("EEA", "other"), empty until it answered.
    const std::string& Region() const { return _region; }

    void OnDestroy() override;

private:
    void RequestInfo(bool thenFinish);
    void OnInfo(bool required, const std::string& region);
    void ShowForm(bool thenFinish);
    void Answer(bool personalised);
    void LogState() const;
    void Finish();
    static std::string StoredAnswer();

    ConsentStatus _status = ConsentStatus::Unknown;
    PrivacyOptionsRequirementStatus _privacy = PrivacyOptionsRequirementStatus::Unknown;
    std::string _region;
    ConsentForm _form;
    bool _finished = false;
};

}  // namespace Morrow::Admob
