// Static content files under /content/<name>: a content build's catalog.json and its bundles, each
// named by the SHA-256 of its bytes, the same files any static HTTP server (a CDN) could serve from
// that folder. Single byte ranges ("Range: bytes=N-" or "bytes=N-M") are answered 206 with
// Content-Range, ranges past the end 416. Only "catalog.json" and 64-hex-digit names are served: a
// name with a path separator or ".." never reaches the file system.
// The scenario's content section caps the bandwidth, answers 404, flips a byte or cuts a body short.
// Thread-safe: Serve runs on the server's worker threads.
#pragma once

#include "backend/Scenario.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace Backend {

struct Request;
struct Response;

class ContentService {
public:
    static constexpr const char* PathPrefix = "/content/";

    void SetDirectory(std::filesystem::path dir);
    std::filesystem::path Directory() const;
    Response Serve(const Request& request, const ContentScenario& scenario);

    // ---- for tests: answers given and body bytes promised (after ranges) per file name
    int Answers(const std::string& file) const;
    std::int64_t BytesPromised(const std::string& file) const;
    std::string LastRange(const std::string& file) const;

private:
    mutable std::mutex _mutex;
    std::filesystem::path _dir;
    std::map<std::string, int> _answers;
    std::map<std::string, std::int64_t> _promised;
    std::map<std::string, std::string> _lastRange;
    std::map<std::string, int> _cuts;
};

// A name the content folder may hold: "catalog.json" or 64 lower-case hex digits.
bool IsContentFileName(const std::string& name);

}  // namespace Backend
