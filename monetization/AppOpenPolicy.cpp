/*
 * Decides whether an app-open advert may appear at launch or on a return, answering with a reason
 * for refusal or an empty string for yes. Both checks read the rules afresh, compare the stored
 * launch count, and end in Interval(), which measures the wall clock against the time
 * RecordShown() stored. CountLaunch() has to run before them in a start, or the current launch is
 * missing from the count.
 */
#include "monetization/AppOpenPolicy.h"

#include "engine/Log.h"
#include "engine/Settings.h"
#include "monetization/FirebaseManager.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

namespace Morrow::Admob {
namespace {

double Number(const char* key, double fallback, double low, double high) {
    return Firebase::FirebaseManager::GetRemoteNumber(key, fallback, low, high);
}

}  // namespace

std::function<double()>& AppOpenPolicy::WallClock() {
    static std::function<double()> clock;
    return clock;
}

// Wall-clock time, because the stored moment is compared in later runs and a steady clock's
// readings mean nothing after a restart of the device.
double AppOpenPolicy::Now() {
    if (const auto& clock = WallClock()) return clock();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A negative stored count is treated as zero, so -5 becomes launch 1. A second call in the same
// run would count it twice.
int AppOpenPolicy::CountLaunch() {
    const int launch = std::max(0, Engine::Settings::GetInt(LaunchCountKey)) + 1;
    Engine::Settings::SetInt(LaunchCountKey, launch);
    return launch;
}

int AppOpenPolicy::Launches() { return std::max(0, Engine::Settings::GetInt(LaunchCountKey)); }

AppOpenRules AppOpenPolicy::Rules() {
    const AppOpenRules defaults;
    AppOpenRules r;
    r.FirstLaunch = static_cast<int>(Number(FirstLaunchConfig, defaults.FirstLaunch, 1, 1000));
    r.IntervalSeconds = Number(IntervalConfig, defaults.IntervalSeconds, 0, 30.0 * 86400.0);
    r.MinBackgroundSeconds = Number(MinBackgroundConfig, defaults.MinBackgroundSeconds, 0, 86400.0);
    return r;
}

// With an interval of 14400 s, an advert shown 3600 s ago holds the next one back, and so does a
// stored time 3600 s in the future; one 20000 s in the future does not. An interval of zero never
// holds anything back.
std::string AppOpenPolicy::Interval(const AppOpenRules& rules) {
    const std::string stored = Engine::Settings::GetString(ShownAtKey);
    if (stored.empty()) return {};
    long long shownAt = 0;
    const auto [end, ec] = std::from_chars(stored.data(), stored.data() + stored.size(), shownAt);
    // The whole text must be a number: "123abc" parses but stops early, and an overflowing value
    // sets ec. Deleting the entry keeps the warning from recurring at each check.
    if (ec != std::errc() || end != stored.data() + stored.size()) {
        Engine::Log::Warning(std::string("settings.json: ") + ShownAtKey + ": expected whole seconds, got '" +
                             stored.substr(0, 40) + "'; forgotten");
        Engine::Settings::DeleteKey(ShownAtKey);
        return {};
    }
    const double since = Now() - static_cast<double>(shownAt);
    // A clock put back by more than an interval would hold the advert back until it caught up.
    if (since < -rules.IntervalSeconds) return {};
    if (since < rules.IntervalSeconds) return "the last one was shown less than the interval ago";
    return {};
}

std::string AppOpenPolicy::AtLaunch() {
    const AppOpenRules rules = Rules();
    if (Launches() < rules.FirstLaunch) return "one of the install's first launches";
    return Interval(rules);
}

// Limits are inclusive: exactly 60 s since another advert, or exactly the minimum absence, is
// enough to pass.
std::string AppOpenPolicy::OnReturn(const double backgroundSeconds, const double foregroundSinceOtherAdvert) {
    const AppOpenRules rules = Rules();
    if (Launches() < rules.FirstLaunch) return "one of the install's first launches";
    if (foregroundSinceOtherAdvert < NotAfterOtherAdvertSeconds) return "another full-screen advert was up just now";
    if (backgroundSeconds < rules.MinBackgroundSeconds) return "the game was away only briefly";
    return Interval(rules);
}

void AppOpenPolicy::RecordShown() {
    Engine::Settings::SetString(ShownAtKey, std::to_string(static_cast<long long>(std::floor(Now()))));
}

}  // namespace Morrow::Admob
