#include "services/CorvaneLogger.h"

#include "engine/Log.h"

#include <fmt/format.h>

#include <cmath>
#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

// One colour channel as the log console's colour tag wants it: clamped, scaled to 0..255 and rounded
// (halves to even, like the engine's colour conversion). NaN counts as 0.
int ToByte(float channel) {
    if (std::isnan(channel)) return 0;
    return Engine::Math::RoundToInt(Engine::Math::Clamp01(channel) * 255.f);
}

std::string TypeName(const std::exception& e) {
    const char* mangled = typeid(e).name();
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                           std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

}  // namespace

std::string CorvaneLogger::Colored(std::string_view mess, const Engine::Vector4& color) {
    return fmt::format("<color=#{:02X}{:02X}{:02X}>{}</color>", ToByte(color.x), ToByte(color.y), ToByte(color.z),
                       mess);
}

void CorvaneLogger::Log(std::string_view mess) {
    if (IsLogsEnabled) Engine::Log::Info(mess);
}

void CorvaneLogger::Log(std::string_view mess, const Engine::Vector4& color) {
    if (IsLogsEnabled) Engine::Log::Info(Colored(mess, color));
}

void CorvaneLogger::LogChannel(std::string_view channelName, std::string_view mess) {
    if (IsLogsEnabled) Engine::Log::Info(fmt::format("#{}# {}", channelName, mess));
}

void CorvaneLogger::LogChannel(std::string_view channelName, std::string_view mess, const Engine::Vector4& color) {
    if (IsLogsEnabled) Engine::Log::Info(fmt::format("#{}# {}", channelName, Colored(mess, color)));
}

void CorvaneLogger::Warning(std::string_view mess) { Engine::Log::Warning(mess); }

void CorvaneLogger::Error(std::string_view mess) { Engine::Log::Error(mess); }

void CorvaneLogger::Exception(const std::exception& exception) {
    // C++ exceptions carry no stack trace; the type and message are what is known at this point.
    Engine::Log::Error(fmt::format("{}: {}", TypeName(exception), exception.what()));
}
