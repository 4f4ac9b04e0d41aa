/*
 * Keeps each crash or error report as a JSON file and posts it to the backend, deleting the file
 * only after a successful reply. RecordException sends its report at once, while the terminate
 * handler only writes one and leaves it to SendPending in a later session. Configure must come
 * first, because without a directory and an install id no report is written. Log lines and keys
 * stay in memory and are copied into each report when it is made.
 */
#include "monetization/CrashReporter.h"

#include "engine/JsonFile.h"
#include "engine/Log.h"
#include "engine/Storage.h"
#include "monetization/AnalyticsQueue.h"
#include "platform/HttpTransport.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace Morrow::Firebase {

CrashReporter& CrashReporter::Shared() {
    static CrashReporter reporter;
    return reporter;
}

void CrashReporter::Configure(const std::filesystem::path& directory, const std::string& installId) {
    _dir = directory;
    _installId = installId;
    std::error_code ec;
    std::filesystem::create_directories(_dir, ec);
    if (ec) Engine::Log::Warning(_dir.string() + ": crash reports cannot be kept: " + ec.message());
}

// A line is cut to 512 bytes, and the oldest lines go first: adding a 65th drops the 1st.
void CrashReporter::WriteCustomLog(const std::string& line) {
    _logs.push_back(line.substr(0, 512));
    while (_logs.size() > 64) _logs.pop_front();
}

void CrashReporter::SetCustomKey(const std::string& key, const std::string& value) {
    // With 64 keys held, a new key is ignored, while one already held may still change its value.
    if (_keys.size() >= 64 && !_keys.count(key)) return;
    _keys[key.substr(0, 64)] = value.substr(0, 256);
}

std::string CrashReporter::Report(const std::string& id, const std::string& message, bool fatal) const {
    nlohmann::json logs = nlohmann::json::array();
    for (const auto& l : _logs) logs.push_back(l);
    return nlohmann::json{{"install_id", _installId}, {"report_id", id},  {"fatal", fatal}, {"message", message.substr(0, 4096)},
                          {"user_id", _userId},       {"keys", _keys},    {"logs", logs}}
        .dump();
}

void CrashReporter::RecordException(const std::string& message, bool fatal) {
    if (_dir.empty() || _installId.empty()) return;
    const std::string id = NewGuid();
    const auto file = _dir / (id + ".json");
    // A report that cannot be written is not sent either, since Send reads its text back from the
    // file.
    const auto written = Engine::Storage::WriteFileAtomically(file, Report(id, message, fatal));
    if (!written) {
        Engine::Log::Warning("Crash report not kept: " + written.Error);
        return;
    }
    Send(file);
}

void CrashReporter::Send(const std::filesystem::path& file) {
    const auto r = Engine::Storage::ReadFile(file);
    if (!r.Ok()) return;
    Platform::HttpRequest request;
    request.Method = "POST";
    request.Path = "/v1/crash";
    // A report kept from before a new install id was made goes out under the current one: the
    // backend takes only the session's own install's reports.
    nlohmann::json report = Engine::ParseUntrusted(r.Bytes);
    // Text that does not parse as a JSON object is posted byte for byte, so a damaged file still
    // gets its chance to be taken and removed.
    if (report.is_object() && !_installId.empty()) {
        report["install_id"] = _installId;
        request.Body = report.dump();
    } else {
        request.Body = r.Bytes;
    }
    // The path is captured by value because the reply comes after this call has returned. A failed
    // request leaves the file where it is, and the next SendPending tries it again.
    Platform::Services::Send(std::move(request), [file](const Platform::HttpResult& result) {
        if (result.Success()) {
            std::error_code ec;
            std::filesystem::remove(file, ec);
        }
    });
}

void CrashReporter::SendPending() {
    if (_dir.empty()) return;
    std::error_code ec;
    // With the error_code form a missing directory gives an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(_dir, ec))
        if (entry.path().extension() == ".json") Send(entry.path());
}

int CrashReporter::PendingCount() const {
    if (_dir.empty()) return 0;
    int n = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(_dir, ec))
        if (entry.path().extension() == ".json") ++n;
    return n;
}

void CrashReporter::InstallTerminateHandler() {
    std::set_terminate([] {
        // This text stands when terminate is called with no exception in flight, for example by
        // destroying a thread that is still joinable.
        std::string message = "terminate called without an active exception";
        if (auto e = std::current_exception()) {
            try {
                // Rethrowing is how the handler gets at the text of an exception it holds only as
                // an exception_ptr.
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                message = std::string("Uncaught exception: ") + ex.what();
            } catch (...) {
                message = "Uncaught exception of an unknown type";
            }
        }
        CrashReporter& r = Shared();
        if (!r._dir.empty() && !r._installId.empty()) {
            const std::string id = "fatal-" + NewGuid();
            // Written straight to disk: the process ends next, and the next session sends it.
            Engine::Storage::WriteFileAtomically(r._dir / (id + ".json"), r.Report(id, message, true));
        }
        std::fprintf(stderr, "%s\n", message.c_str());
        // A terminate handler must not return, so the process is ended here, after the report and
        // the message are out.
        std::abort();
    });
}

}  // namespace Morrow::Firebase
