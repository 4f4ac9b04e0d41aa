/*
 * Turns a request for a content file into a description of what to send, without reading the
 * content itself. Serve checks the name, finds the file in the configured folder, applies the byte
 * range and lays the scenario's faults over the result as a FileBody, which the HTTP server then
 * streams from disk. The folder and the per-file tallies are shared between threads under one
 * mutex, which is not held while the file system is consulted.
 */
#include "backend/ContentService.h"

#include "backend/ServiceBackend.h"

#include <charconv>

namespace Backend {
namespace {

Response Plain(int status, std::string text) {
    Response r;
    r.Status = status;
    r.Body = std::move(text);
    r.ContentType = "text/plain";
    return r;
}

// The wildcard leaves out the catalogue, so a fault on "*" hits the bundles while the catalogue
// still loads. To be affected, the catalogue has to be named.
bool Matches(const std::string& pattern, const std::string& file) {
    return pattern == file || (pattern == "*" && file != "catalog.json");
}

// "bytes=N-" or "bytes=N-M" against a file of `size` bytes; false when the header is malformed.
bool ParseRange(const std::string& header, std::int64_t size, std::int64_t& first, std::int64_t& last, bool& satisfiable) {
    const std::string prefix = "bytes=";
    if (header.rfind(prefix, 0) != 0) return false;
    const std::string range = header.substr(prefix.size());
    const auto dash = range.find('-');
    // Suffix ranges such as "bytes=-500" and lists of ranges are refused here; Serve then ignores
    // the header and sends the whole file.
    if (dash == std::string::npos || range.find(',') != std::string::npos || dash == 0) return false;
    const auto parse = [](std::string_view text, std::int64_t& out) {
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        // from_chars accepts a minus sign and stops at the first character that is no digit, so
        // sign and full length are both tested: "-3" and "12x" fail.
        return ec == std::errc() && p == text.data() + text.size() && out >= 0;
    };
    if (!parse(std::string_view(range).substr(0, dash), first)) return false;
    last = size - 1;
    if (dash + 1 < range.size()) {
        std::int64_t end = 0;
        if (!parse(std::string_view(range).substr(dash + 1), end) || end < first) return false;
        // The end is clamped to the file: at a size of 150, "bytes=100-199" gives first 100 and
        // last 149, which is 50 bytes.
        last = std::min(end, size - 1);
    }
    // A start at or past the end is well formed but cannot be met, so an empty file satisfies no
    // range.
    satisfiable = first < size;
    return true;
}

}  // namespace

bool IsContentFileName(const std::string& name) {
    if (name == "catalog.json") return true;
    if (name.size() != 64) return false;
    for (char c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

void ContentService::SetDirectory(std::filesystem::path dir) {
    std::lock_guard lock(_mutex);
    _dir = std::move(dir);
}

std::filesystem::path ContentService::Directory() const {
    std::lock_guard lock(_mutex);
    return _dir;
}

Response ContentService::Serve(const Request& request, const ContentScenario& scenario) {
    // The path must begin with PathPrefix; substr throws on a shorter one.
    const std::string name = request.Path.substr(std::string(PathPrefix).size());
    if (!IsContentFileName(name)) return Plain(404, "no such content file");
    std::filesystem::path dir;
    {
        std::lock_guard lock(_mutex);
        dir = _dir;
        // Counted before the lookups, so Answers includes the 404s given for names of valid form.
        ++_answers[name];
    }
    if (dir.empty()) return Plain(404, "this backend serves no content");
    for (const std::string& missing : scenario.NotFound)
        if (Matches(missing, name)) return Plain(404, "no such content file");
    const std::filesystem::path file = dir / name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return Plain(404, "no such content file");
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(file, ec));
    if (ec) return Plain(500, "the content file cannot be read");

    auto body = std::make_shared<FileBody>();
    body->File = file;
    body->Length = size;
    body->BytesPerSecond = scenario.BytesPerSecond;
    Response r;
    r.ContentType = name == "catalog.json" ? "application/json" : "application/octet-stream";
    r.Headers["Accept-Ranges"] = "bytes";
    r.Headers["ETag"] = "\"" + (name == "catalog.json" ? std::to_string(size) : name) + "\"";
    const std::string range = request.Header("range");
    if (!range.empty()) {
        std::int64_t first = 0, last = 0;
        bool satisfiable = false;
        if (ParseRange(range, size, first, last, satisfiable)) {
            if (!satisfiable) {
                Response no = Plain(416, "range not satisfiable");
                no.Headers["Content-Range"] = "bytes */" + std::to_string(size);
                return no;
            }
            r.Status = 206;
            r.Headers["Content-Range"] =
                "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size);
            body->Offset = first;
            body->Length = last - first + 1;
        }
    }
    // CorruptAt is a position in the file, not in the body. For the range 100-199 an offset of 150
    // is kept and one of 50 is dropped; the last matching entry wins.
    for (const ContentFault& f : scenario.Corrupt)
        if (Matches(f.File, name) && f.Offset >= body->Offset && f.Offset < body->Offset + body->Length) body->CorruptAt = f.Offset;
    {
        std::lock_guard lock(_mutex);
        for (const ContentFault& f : scenario.Cut) {
            if (!Matches(f.File, name)) continue;
            // The count is per file, not per entry, and outlasts the request. With entries of
            // Times 1 and then 3, the first cuts once and the second twice; Times 0 cuts without
            // end.
            int& done = _cuts[name];
            if (f.Times != 0 && done >= f.Times) continue;
            ++done;
            // CutAfter counts from the start of this body, unlike CorruptAt. An offset beyond the
            // body becomes its length, and the connection then drops after the last byte.
            body->CutAfter = std::min(f.Offset, body->Length);
            break;
        }
        // The whole range is added even when a cut will shorten it. A 416 has returned earlier and
        // changes neither this tally nor the last range.
        _promised[name] += body->Length;
        _lastRange[name] = range;
    }
    r.Stream = body;
    return r;
}

int ContentService::Answers(const std::string& file) const {
    std::lock_guard lock(_mutex);
    auto it = _answers.find(file);
    return it == _answers.end() ? 0 : it->second;
}

std::int64_t ContentService::BytesPromised(const std::string& file) const {
    std::lock_guard lock(_mutex);
    auto it = _promised.find(file);
    return it == _promised.end() ? 0 : it->second;
}

std::string ContentService::LastRange(const std::string& file) const {
    std::lock_guard lock(_mutex);
    auto it = _lastRange.find(file);
    return it == _lastRange.end() ? std::string() : it->second;
}

}  // namespace Backend
