// Log sink of the engine: every line the game writes goes through here.
// Lines have a level and a text; sinks (stderr, a trace file, a test capture) receive them in order.
// Main thread only. No dependencies beyond the standard library.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

const char* LogLevelName(LogLevel level);

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    // Adds a sink and returns its id. Sinks are called in the order they were added.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);

    // The standard error sink is on by default; tests and tools may turn it off.
    static void SetStderrEnabled(bool enabled);
    static void SetStderrMinLevel(LogLevel level);
};

// Collects every line while alive; handy in tests.
class LogCapture {
public:
    struct Line {
        LogLevel Level;
        std::string Text;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& Lines() const { return _lines; }
    bool Contains(std::string_view fragment) const;
    bool Contains(LogLevel level, std::string_view fragment) const;
    void Clear() { _lines.clear(); }

private:
    std::vector<Line> _lines;
    int _sinkId;
};

}  // namespace Engine
