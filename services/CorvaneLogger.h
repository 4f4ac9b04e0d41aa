// The shared logger of the service framework: one switch for informational lines, channel prefixes
// ("#Ads# ...") and colour mark-up that the log console renders. Writes through Engine::Log.
// Main thread only.
#pragma once

#include "engine/Math.h"

#include <exception>
#include <string>
#include <string_view>

class CorvaneLogger {
public:
    CorvaneLogger() = delete;

    // Gates Log and LogChannel only; warnings, errors and exceptions are always written.
    static inline bool IsLogsEnabled = true;

    static void Log(std::string_view mess);
    // "<color=#RRGGBB>mess</color>"; each channel is clamped to 0..1, alpha is not written.
    static void Log(std::string_view mess, const Engine::Vector4& color);
    // "#channelName# mess".
    static void LogChannel(std::string_view channelName, std::string_view mess);
    // "#channelName# <color=#RRGGBB>mess</color>": the prefix stays uncoloured.
    static void LogChannel(std::string_view channelName, std::string_view mess, const Engine::Vector4& color);
    static void Warning(std::string_view mess);
    static void Error(std::string_view mess);
    // "<exception type>: <what()>" at error level.
    static void Exception(const std::exception& exception);

private:
    // The colour tag round `mess`, as written by the coloured operations.
    static std::string Colored(std::string_view mess, const Engine::Vector4& color);
};
