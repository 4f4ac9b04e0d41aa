// When the app-open advert may be shown, as the ad networks advise for the format:
//   - never in an install's first launches (from the launch `aoa_first_launch` on, default the third);
//   - at most one per `aoa_interval_seconds` (default four hours), at launch and on returns alike;
//   - on a return to the foreground only after a real absence of `aoa_min_background_seconds`
//     (default four minutes);
//   - never right after another full-screen advert: not while one is up, and not within
//     `NotAfterOtherAdvertSeconds` of the game's own foreground time after one was (a click-through
//     of an interstitial and the way back do not count as time in the game).
// The three numbers are remote-configuration values (defaults in "remote_config_defaults"); a value
// that is not a number of the right range is logged with its key and the default used instead.
// The launch count and the wall-clock time of the last app-open advert are kept in the player's
// settings ("LaunchCount", "AppOpenShownAt"), so killing the game resets neither. A wall clock set
// back by more than an interval frees the advert rather than holding it back for ever.
// Main thread only. Depends on the settings and the remote-configuration wrapper.
#pragma once

#include <functional>
#include <string>

namespace Morrow::Admob {

struct AppOpenRules {
    int FirstLaunch = 3;
    double IntervalSeconds = 4.0 * 3600.0;
    double MinBackgroundSeconds = 4.0 * 60.0;
};

class AppOpenPolicy {
public:
    static constexpr const char* LaunchCountKey = "LaunchCount";
    static constexpr const char* ShownAtKey = "AppOpenShownAt";
    static constexpr const char* FirstLaunchConfig = "aoa_first_launch";
    static constexpr const char* IntervalConfig = "aoa_interval_seconds";
    static constexpr const char* MinBackgroundConfig = "aoa_min_background_seconds";
    static constexpr double NotAfterOtherAdvertSeconds = 60.0;

    // Counts this launch (once per run) and returns its number, 1 for a new install's first.
    static int CountLaunch();
    // This run's launch number (0 before CountLaunch).
    static int Launches();
    // The rules now: remote values where fetched (or cached), else the defaults.
    static AppOpenRules Rules();

    // Why an app-open advert may not be shown now; empty when it may.
    static std::string AtLaunch();
    static std::string OnReturn(double backgroundSeconds, double foregroundSinceOtherAdvert);
    // An app-open advert went on screen now.
    static void RecordShown();

    // Seconds since the epoch; the system clock unless a test sets it.
    static std::function<double()>& WallClock();

private:
    static double Now();
    static std::string Interval(const AppOpenRules& rules);
};

}  // namespace Morrow::Admob
