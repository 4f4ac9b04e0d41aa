/*
 * Sends each log line to standard error, if enabled and the level is high enough, and then to the
 * registered sinks. All settings and sinks live in one shared state reached through State().
 * LogCapture is one such sink, registered for exactly its own lifetime.
 */
#include "engine/Log.h"

#include <cstdio>
#include <utility>

namespace Engine {
namespace {

struct SinkEntry {
    int Id;
    Log::Sink Fn;
};

struct LogState {
    std::vector<SinkEntry> Sinks;
    int NextId = 1;
    bool StderrEnabled = true;
    LogLevel StderrMin = LogLevel::Info;
};

// Built on first use, so logging also works from the constructors of other static objects.
LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    // The minimum level filters standard error only; sinks receive lines of every level.
    if (s.StderrEnabled && level >= s.StderrMin) {
        // A string_view need not end in a null character, hence the explicit length.
        std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(text.size()), text.data());
    }
    // Iterate a copy: a sink may remove itself.
    const auto sinks = s.Sinks;
    // Sinks added or removed during this loop take effect from the next line on.
    for (const auto& entry : sinks) entry.Fn(level, text);
}

int Log::AddSink(Sink sink) {
    LogState& s = State();
    const int id = s.NextId++;
    s.Sinks.push_back({id, std::move(sink)});
    return id;
}

void Log::RemoveSink(int id) {
    auto& sinks = State().Sinks;
    std::erase_if(sinks, [id](const SinkEntry& e) { return e.Id == id; });
}

void Log::SetStderrEnabled(bool enabled) { State().StderrEnabled = enabled; }
void Log::SetStderrMinLevel(LogLevel level) { State().StderrMin = level; }

LogCapture::LogCapture() {
    // The sink holds this, which is why the class cannot be copied and the destructor must
    // unregister it. The text is copied because the view may not outlive the call.
    _sinkId = Log::AddSink([this](LogLevel level, std::string_view text) { _lines.push_back({level, std::string(text)}); });
}

LogCapture::~LogCapture() { Log::RemoveSink(_sinkId); }

bool LogCapture::Contains(std::string_view fragment) const {
    for (const auto& l : _lines)
        if (l.Text.find(fragment) != std::string::npos) return true;
    return false;
}

bool LogCapture::Contains(LogLevel level, std::string_view fragment) const {
    for (const auto& l : _lines)
        if (l.Level == level && l.Text.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace Engine
