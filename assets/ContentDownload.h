// One download of a set of bundles into the content cache, off the main thread: each bundle is
// fetched through the content transport straight into content-partial/<sha256>.part, hashed as its
// bytes arrive on the worker thread, and renamed into content/ only when its size and SHA-256 match.
// A download that stops early keeps its part and goes on from there with a Range request (up to
// four tries per bundle in one download); a part whose bytes do not hash right is thrown away. A
// bundle answered 404 (or any other refusal) fails the download with a message naming it.
// Progress counters are atomics written by the workers and read once per frame by the main thread.
// Start and the results: main thread. The transport's callbacks keep the download alive; the
// transport itself belongs to the asset system, so resetting it ends every download.
#pragma once

#include "assets/ContentCache.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Platform {
class IHttpTransport;
}

namespace Morrow::Addressables {

class ContentDownload : public std::enable_shared_from_this<ContentDownload> {
public:
    struct Bundle {
        std::string Sha256;
        std::int64_t Size = 0;
    };
    static constexpr int TriesPerBundle = 4;
    static constexpr int ParallelBundles = 4;

    // `pathPrefix` is the content folder's path on the server ("/content/", or "/" for a CDN root).
    ContentDownload(std::shared_ptr<Platform::IHttpTransport> transport, std::string pathPrefix,
                    std::shared_ptr<ContentCache> cache, std::vector<Bundle> bundles);
    void Start();

    bool IsDone() const { return _done; }
    bool Failed() const { return _done && !_error.empty(); }
    const std::string& Error() const { return _error; }
    // Bytes still to fetch when the download began, and fetched since.
    std::int64_t TotalBytes() const { return _total; }
    std::int64_t DownloadedBytes() const;
    float Percent() const;

private:
    struct Job;
    void Launch();
    void Send(const std::shared_ptr<Job>& job);
    void Finished(const std::shared_ptr<Job>& job, int status, const std::string& error);
    void Fail(std::string error);

    std::weak_ptr<Platform::IHttpTransport> _transport;  // the asset system owns it; a reset ends the download
    std::string _prefix;
    std::shared_ptr<ContentCache> _cache;
    std::vector<std::shared_ptr<Job>> _jobs;
    std::set<std::string> _keep;
    size_t _next = 0;
    int _running = 0;
    std::int64_t _total = 0;
    bool _done = false;
    std::string _error;
};

}  // namespace Morrow::Addressables
