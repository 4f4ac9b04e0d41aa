// Crash reports: a report is written to the data directory ("crash-reports/<id>.json") before it
// is sent, and removed only when the backend has stored it, so a crash that ends the process is
// reported by the next session. Uncaught errors (std::terminate) become fatal reports; errors
// that ended a routine unobserved become non-fatal ones. Breadcrumb lines (the last 64) and custom
// keys (at most 64) go with every report. Main thread only, except the terminate handler.
#pragma once

#include <deque>
#include <filesystem>
#include <map>
#include <string>

namespace Morrow::Firebase {

class CrashReporter {
public:
    static CrashReporter& Shared();

    void Configure(const std::filesystem::path& directory, const std::string& installId);
    // The install reports are sent for (a kept report goes out under the current one).
    void SetInstallId(const std::string& installId) { _installId = installId; }
    void SetUserId(const std::string& id) { _userId = id.substr(0, 200); }
    void WriteCustomLog(const std::string& line);
    void SetCustomKey(const std::string& key, const std::string& value);
    // Writes a report and sends it; the report stays on disk until the backend has it.
    void RecordException(const std::string& message, bool fatal);
    // Sends every report still on disk.
    void SendPending();
    int PendingCount() const;
    // Uncaught errors end the process through a handler that writes a fatal report first.
    void InstallTerminateHandler();

private:
    std::string Report(const std::string& id, const std::string& message, bool fatal) const;
    void Send(const std::filesystem::path& file);
    std::filesystem::path _dir;
    std::string _installId, _userId;
    std::deque<std::string> _logs;
    std::map<std::string, std::string> _keys;
    int _counter = 0;
};

}  // namespace Morrow::Firebase
