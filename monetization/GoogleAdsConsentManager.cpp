/*
 * Turns the backend's consent reply and the player's stored answer into one consent status, and
 * runs a callback once the step is over. StartConsent leads to RequestInfo, whose reply goes
 * through OnInfo; a Required status opens the form, other outcomes go straight to Finish. The
 * thenFinish flag travels along this path and marks the start-up step, while OpenPrivacyOptions
 * uses the same form without ending anything. The answer itself lives in the settings, so _status
 * says whether the player answered and StoredAnswer says how.
 */
#include "monetization/GoogleAdsConsentManager.h"

#include "engine/JsonFile.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "monetization/FirebaseManager.h"
#include "monetization/ServiceTrace.h"
#include "platform/HttpTransport.h"

#include <nlohmann/json.hpp>

namespace Morrow::Admob {

const char* ConsentStatusName(ConsentStatus s) {
    switch (s) {
        case ConsentStatus::Unknown: return "Unknown";
        case ConsentStatus::NotRequired: return "NotRequired";
        case ConsentStatus::Required: return "Required";
        case ConsentStatus::Obtained: return "Obtained";
    }
    return "Unknown";
}

const char* PrivacyOptionsName(PrivacyOptionsRequirementStatus s) {
    switch (s) {
        case PrivacyOptionsRequirementStatus::Unknown: return "Unknown";
        case PrivacyOptionsRequirementStatus::NotRequired: return "NotRequired";
        case PrivacyOptionsRequirementStatus::Required: return "Required";
    }
    return "Unknown";
}

// Text other than the two known words counts as no answer: a stored "yes" comes back empty, so
// OnInfo asks again where consent is required.
std::string GoogleAdsConsentManager::StoredAnswer() {
    const std::string a = Engine::Settings::GetString(AnswerKey);
    return a == "consent" || a == "do_not_consent" ? a : std::string();
}

// A refusal passes too, since Answer also turns it into Obtained; it only makes CanPersonaliseAds
// false.
bool GoogleAdsConsentManager::CanRequestAds() const {
    return _status == ConsentStatus::NotRequired || _status == ConsentStatus::Obtained;
}

bool GoogleAdsConsentManager::CanPersonaliseAds() const {
    if (_status == ConsentStatus::NotRequired) return true;
    // Obtained, or not known now but answered before: the player's own answer decides.
    if (_status == ConsentStatus::Obtained || _status == ConsentStatus::Unknown) return StoredAnswer() == "consent";
    // Only Required is left: consent is needed and OnInfo found no stored answer.
    return false;
}

void GoogleAdsConsentManager::StartConsent(std::function<void()> callback) {
    // isInitConsent is not cleared when the request fails, so a later call is dropped together
    // with its callback.
    if (isInitConsent) return;
    CallBackConsentFinish = std::move(callback);
    isInitConsent = true;
    ServiceTrace::Service("consent", "requesting");
    RequestInfo(true);
}

void GoogleAdsConsentManager::RequestInfo(bool thenFinish) {
    Platform::HttpRequest request;
    request.Path = "/v1/consent/info";
    request.TimeoutMs = RequestTimeoutMs;
    if (auto* fm = Firebase::FirebaseManager::Instance(); fm && fm->Queue()) request.Query["install_id"] = fm->Queue()->InstallId();
    if (AllowDebugRegion) {
        const std::string debug = Engine::Settings::GetString(DebugRegionKey);
        // The match is exact: "eea" is not sent and only logs the warning.
        if (debug == "EEA" || debug == "other") {
            request.Query["debug_geography"] = debug;
        } else if (!debug.empty()) {
            Engine::Log::Warning("[Consent]: settings.json: " + std::string(DebugRegionKey) +
                                 ": expected EEA or other; the debug region is not used");
        }
    }
    // The reply can come after the component is gone, so the callback tests this Ref before it
    // touches a member.
    const Engine::Ref<GoogleAdsConsentManager> self(this);
    Platform::Services::Send(std::move(request), [self, thenFinish](const Platform::HttpResult& r) {
        if (!self) return;
        const nlohmann::json j = r.Success() ? r.JsonBody() : nlohmann::json();
        const auto required = j.is_object() ? j.find("consent_required") : j.end();
        // The order of the tests matters: `required` may be read only once j is known to be an
        // object that has the key.
        if (!r.Success() || !j.is_object() || required == j.end() || !required->is_boolean()) {
            const std::string why = !r.Answered() ? (r.Error.empty() ? "no answer" : r.Error)
                                    : !r.Success() ? "status " + std::to_string(r.Status)
                                                   : "the answer is not consent information";
            Engine::Log::Error("[Consent]: consent information could not be updated: " + why);
            ServiceTrace::Service("consent", "failed");
            // A failed request leaves _status as it was, Unknown on the first run, yet the step
            // still ends so that start-up is not held up.
            if (thenFinish) self->Finish();
            return;
        }
        const auto region = j.find("region");
        self->OnInfo(required->get<bool>(), region != j.end() && region->is_string() ? region->get<std::string>().substr(0, 16) : "");
        if (thenFinish) {
            // With a form to show, Finish waits for the player's answer and is called from the
            // form's callback.
            if (self->_status == ConsentStatus::Required) {
                self->ShowForm(true);
            } else {
                self->Finish();
            }
        } else {
            Engine::Log::Info(std::string("[Consent]: ConsentInformation Update -> ") + ConsentStatusName(self->_status));
            self->LogState();
        }
    });
}

// The privacy status follows the region, not the answer. With required true and "do_not_consent"
// stored, _privacy is Required and _status Obtained, so no form opens at start but the privacy
// options stay on offer.
void GoogleAdsConsentManager::OnInfo(bool required, const std::string& region) {
    _region = region;
    _privacy = required ? PrivacyOptionsRequirementStatus::Required : PrivacyOptionsRequirementStatus::NotRequired;
    if (!required) {
        _status = ConsentStatus::NotRequired;
    } else {
        _status = StoredAnswer().empty() ? ConsentStatus::Required : ConsentStatus::Obtained;
    }
    ServiceTrace::Service("consent", required ? "required" : "not_required");
}

void GoogleAdsConsentManager::ShowForm(bool thenFinish) {
    // One form at a time: _form is the handle OnDestroy closes, so a second form must not
    // overwrite it.
    if (_form.IsOpen()) return;
    const Engine::Ref<GoogleAdsConsentManager> self(this);
    _form = ConsentForm::Show(GetWorld(), [self, thenFinish](bool personalised) {
        if (!self) return;
        // Stored before Finish, because the finish callback may ask CanPersonaliseAds at once.
        self->Answer(personalised);
        if (thenFinish) {
            self->Finish();
        } else {
            self->LogState();
        }
    });
    ServiceTrace::Service("consent", "form_shown");
}

void GoogleAdsConsentManager::Answer(bool personalised) {
    Engine::Settings::SetString(AnswerKey, personalised ? "consent" : "do_not_consent");
    Engine::Settings::Save();
    // Obtained means answered, not agreed. NotRequired is kept, as the region's rule does not
    // change with an answer.
    if (_status == ConsentStatus::Required || _status == ConsentStatus::Unknown) _status = ConsentStatus::Obtained;
    ServiceTrace::Service("consent", personalised ? "consented" : "refused");
}

void GoogleAdsConsentManager::OpenPrivacyOptions() {
    Engine::Log::Info("Showing privacy options form.");
    ShowForm(false);
}

void GoogleAdsConsentManager::LogState() const {
    Engine::Log::Info(std::string("[Consent]: CanRequestAds -> ") + (CanRequestAds() ? "True" : "False"));
    Engine::Log::Info(std::string("[Consent]: ConsentStatus -> ") + ConsentStatusName(_status));
    Engine::Log::Info(std::string("[Consent]: PrivacyOptionsRequirementStatus -> ") + PrivacyOptionsName(_privacy));
}

void GoogleAdsConsentManager::Finish() {
    if (_finished) return;
    // Set before the callback runs, so a call back into Finish from there returns at once.
    _finished = true;
    LogState();
    ServiceTrace::Service("consent", "finished");
    auto callback = std::move(CallBackConsentFinish);
    // A moved-from std::function has an unspecified state, so the member is emptied explicitly.
    CallBackConsentFinish = nullptr;
    if (callback) callback();
}

void GoogleAdsConsentManager::OnDestroy() { _form.Close(); }

}  // namespace Morrow::Admob
