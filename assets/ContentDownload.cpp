/*
 * Fetches a set of bundles, up to four at a time, and moves each into the cache once its size and
 * hash are right. Start calls Launch, which passes queued jobs to Send; each attempt gets a new
 * BundleSink that takes the body through Begin, Write and End; Finished then records the bundle,
 * retries it or fails the whole download. The queue fields have no lock, so Start, Finished and
 * the getters belong on one thread, while the sink reports progress through an atomic counter.
 */
#include "assets/ContentDownload.h"

#include "assets/Sha256.h"
#include "engine/Log.h"
#include "platform/HttpTransport.h"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Morrow::Addressables {
namespace {

// The worker's side of one attempt at one bundle.
class BundleSink : public Platform::IHttpBodySink {
public:
    // Cut keeps the part so a later attempt can resume from it; Mismatch deletes it.
    enum class Outcome { Pending, Stored, Cut, Mismatch, Refused };

    BundleSink(std::filesystem::path partial, std::filesystem::path final, std::string sha, std::int64_t size,
               std::int64_t offset, std::shared_ptr<std::atomic<std::int64_t>> onDisk)
        : _partial(std::move(partial)), _final(std::move(final)), _sha(std::move(sha)), _size(size), _offset(offset),
          _onDisk(std::move(onDisk)) {}
    ~BundleSink() override {
        if (_fd >= 0) ::close(_fd);
    }

    // The status decides where the body starts: 206 goes on at _offset, 200 brings the whole file
    // from byte 0 even if a range was asked for. With _offset 1000 and _size 5000, "bytes
    // 1000-4999/5000" is accepted.
    bool Begin(int status, const std::map<std::string, std::string>& headers) override {
        std::int64_t from = 0;
        if (status == 206) {
            long long first = -1, last = -1, total = -1;
            auto it = headers.find("content-range");
            if (it == headers.end() || std::sscanf(it->second.c_str(), "bytes %lld-%lld/%lld", &first, &last, &total) != 3 ||
                first != _offset || total != _size) {
                Why = "the server answered another range than asked for";
                return Refuse();
            }
            from = _offset;
        } else if (status != 200) {
            Why = "HTTP " + std::to_string(status);
            return Refuse();
        }
        // The part is opened as itself: a link under its name (to a file of the player's, say) is
        // never written through; it is removed and the download starts again from nothing.
        _fd = ::open(_partial.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        struct stat st {};
        // O_NOFOLLOW makes open fail with ELOOP on a link; other special files open and are caught
        // by fstat. The status here is 200 or 206, so Finished may try again.
        if (_fd < 0 ? errno == ELOOP : (::fstat(_fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            if (_fd >= 0) ::close(_fd);
            _fd = -1;
            std::error_code ec;
            std::filesystem::remove(_partial, ec);
            Why = _partial.string() + ": not a partial download (a link or a special file); removed";
            return Refuse();
        }
        // Cuts the file to the starting point; after a 200 this empties it, so no old bytes remain
        // behind the new body.
        if (_fd < 0 || ::ftruncate(_fd, from) != 0) {
            Why = _partial.string() + ": cannot be written";
            return Refuse();
        }
        // A resumed part is hashed from its start, here on the worker.
        std::vector<char> buffer(std::size_t{1} << 16);
        std::int64_t at = 0;
        while (at < from) {
            // pread does not move the file position, so the lseek below is what makes the first
            // Write land at `from`.
            const auto n = ::pread(_fd, buffer.data(), static_cast<size_t>(std::min<std::int64_t>(buffer.size(), from - at)), at);
            if (n <= 0) {
                Why = _partial.string() + ": cannot be read";
                return Refuse();
            }
            _hash.Update(buffer.data(), static_cast<size_t>(n));
            at += n;
        }
        ::lseek(_fd, from, SEEK_SET);
        _written = from;
        _onDisk->store(from);
        return true;
    }

    bool Write(const char* data, std::size_t size) override {
        // Tested before anything reaches the file, so _written never passes _size.
        if (_written + static_cast<std::int64_t>(size) > _size) {
            Why = "the body is longer than the catalogue says";
            return false;
        }
        std::size_t done = 0;
        // write may take fewer bytes than asked, so the loop goes on from `done`.
        while (done < size) {
            const auto n = ::write(_fd, data + done, size - done);
            if (n <= 0) {
                Why = _partial.string() + ": cannot be written";
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        _hash.Update(data, size);
        _written += static_cast<std::int64_t>(size);
        _onDisk->store(_written);
        return true;
    }

    void End(bool complete) override {
        // If Begin never opened the file, Result stays Pending and Finished falls back on the
        // transport's error.
        if (Result == Outcome::Refused || _fd < 0) return;
        if (!complete || _written != _size) {
            Result = _written > _size ? Outcome::Mismatch : Outcome::Cut;
            if (Why.empty()) Why = "the body stopped after " + std::to_string(_written) + " of " + std::to_string(_size) + " bytes";
            ::close(_fd);
            _fd = -1;
            if (Result == Outcome::Mismatch) ::unlink(_partial.c_str());
            return;
        }
        if (_hash.FinishHex() != _sha) {
            Result = Outcome::Mismatch;
            Why = "its bytes do not match its SHA-256";
            ::close(_fd);
            _fd = -1;
            ::unlink(_partial.c_str());  // never used, never resumed from
            return;
        }
        // The bytes are flushed before the rename, so that after a crash the final name does not
        // stand for data that never reached the disk. The folder is flushed afterwards to make the
        // new name itself last.
        const bool synced = ::fsync(_fd) == 0;
        ::close(_fd);
        _fd = -1;
        if (!synced || std::rename(_partial.c_str(), _final.c_str()) != 0) {
            Result = Outcome::Cut;
            Why = _final.string() + ": cannot be stored";
            return;
        }
        const int dir = ::open(_final.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        Result = Outcome::Stored;
    }

    // Set on the worker, read by Finished. Why is a plain string, so read it only once the
    // transport has reported the attempt over.
    std::atomic<Outcome> Result{Outcome::Pending};
    std::string Why;

private:
    bool Refuse() {
        Result = Outcome::Refused;
        return false;
    }
    std::filesystem::path _partial, _final;
    std::string _sha;
    std::int64_t _size, _offset;
    std::shared_ptr<std::atomic<std::int64_t>> _onDisk;
    int _fd = -1;
    std::int64_t _written = 0;
    Sha256 _hash;
};

}  // namespace

// One bundle across all its attempts: Sink is replaced by each Send, while OnDisk is handed on to
// the new sink.
struct ContentDownload::Job {
    Bundle B;
    std::int64_t StartOnDisk = 0;  // part already on disk when the download began
    int Tries = 0;
    bool Stored = false;
    std::shared_ptr<std::atomic<std::int64_t>> OnDisk = std::make_shared<std::atomic<std::int64_t>>(0);
    std::shared_ptr<BundleSink> Sink;
};

// Each bundle must be listed once, as two jobs with one hash would write the same part file. A
// 5000-byte bundle with 1000 bytes on disk adds 4000 to _total.
ContentDownload::ContentDownload(std::shared_ptr<Platform::IHttpTransport> transport, std::string pathPrefix,
                                 std::shared_ptr<ContentCache> cache, std::vector<Bundle> bundles)
    : _transport(std::move(transport)), _prefix(std::move(pathPrefix)), _cache(std::move(cache)) {
    for (auto& b : bundles) {
        auto job = std::make_shared<Job>();
        job->B = b;
        job->StartOnDisk = std::min(_cache->PartialBytes(b.Sha256), b.Size);
        job->OnDisk->store(job->StartOnDisk);
        _total += b.Size - job->StartOnDisk;
        _keep.insert(b.Sha256);
        _jobs.push_back(std::move(job));
    }
}

// The object must be owned by a shared_ptr, since Send relies on weak_from_this. An empty list is
// done at once, without an error.
void ContentDownload::Start() {
    if (_jobs.empty()) {
        _done = true;
        return;
    }
    if (_transport.expired()) {
        Fail("no content server is configured");
        return;
    }
    _cache->MakeFolders();
    Launch();
}

// Fills the free slots: of six bundles, four are sent and two wait. _done is tested on each pass
// because Send can call Fail.
void ContentDownload::Launch() {
    while (!_done && _running < ParallelBundles && _next < _jobs.size()) {
        ++_running;
        Send(_jobs[_next++]);
    }
    if (!_done && _running == 0 && _next == _jobs.size()) {
        _done = true;
        _cache->SaveIndex();
    }
}

void ContentDownload::Send(const std::shared_ptr<Job>& job) {
    ++job->Tries;
    const std::int64_t offset = _cache->PartialBytes(job->B.Sha256);
    Platform::HttpRequest request;
    request.Path = _prefix + job->B.Sha256;
    request.TimeoutMs = 10000;
    // With 1000 of 5000 bytes on disk this asks for "bytes=1000-". A part already at full size has
    // nothing left to ask for, so it is fetched again from byte 0.
    if (offset > 0 && offset < job->B.Size) request.Headers["Range"] = "bytes=" + std::to_string(offset) + "-";
    job->Sink = std::make_shared<BundleSink>(_cache->PartialPath(job->B.Sha256), _cache->BundlePath(job->B.Sha256),
                                             job->B.Sha256, job->B.Size, offset < job->B.Size ? offset : 0, job->OnDisk);
    request.Sink = job->Sink;
    const auto transport = _transport.lock();
    if (!transport) {
        --_running;
        Fail("the content transport is gone");
        return;
    }
    // The callback keeps the job and its sink alive but not the download; if that has been
    // dropped, the result is ignored.
    std::weak_ptr<ContentDownload> self = weak_from_this();
    transport->Send(std::move(request), [self, job](const Platform::HttpResult& result) {
        if (auto d = self.lock()) d->Finished(job, result.Status, result.Error);
    });
}

void ContentDownload::Finished(const std::shared_ptr<Job>& job, int status, const std::string& error) {
    const BundleSink::Outcome outcome = job->Sink->Result.load();
    const std::string why = job->Sink->Why.empty() ? error : job->Sink->Why;
    const std::string name = "bundle " + job->B.Sha256.substr(0, 12);
    if (outcome == BundleSink::Outcome::Stored) {
        job->Stored = true;
        _cache->Added(job->B.Sha256, job->B.Size, _keep, false);  // also after a failure elsewhere: the file is good
        // Fail saved the index before this bundle arrived, so it is saved again.
        if (_done) _cache->SaveIndex();
        if (_done) return;
        --_running;
        Launch();
        return;
    }
    if (_done) return;
    // A 4xx refusal ends the download at once; a 503, a cut body or a wrong hash is retried up to
    // the limit. A retry keeps its slot, so _running is not touched before Send.
    const bool refusedByServer = outcome == BundleSink::Outcome::Refused && status >= 400 && status < 500;
    if (!refusedByServer && job->Tries < TriesPerBundle) {
        Engine::Log::Info("Content: " + name + ": " + why + "; trying again from byte " +
                          std::to_string(_cache->PartialBytes(job->B.Sha256)));
        Send(job);
        return;
    }
    --_running;
    Fail(name + ": " + (why.empty() ? "no answer" : why));
}

// Requests under way are not cancelled; their results still reach Finished.
void ContentDownload::Fail(std::string error) {
    _error = std::move(error);
    _done = true;
    _cache->SaveIndex();
}

std::int64_t ContentDownload::DownloadedBytes() const {
    std::int64_t sum = 0;
    for (const auto& job : _jobs) {
        // When a resume from byte 1000 is answered with the whole body, the counter drops to 0;
        // the clamp below turns the resulting -1000 into 0.
        const std::int64_t now = job->Stored ? job->B.Size : std::min(job->OnDisk->load(), job->B.Size);
        sum += std::max<std::int64_t>(0, now - job->StartOnDisk);
    }
    return std::min(sum, _total);
}

float ContentDownload::Percent() const {
    // Nothing was left to fetch, so this also avoids a division by zero.
    if (_total <= 0) return _done && _error.empty() ? 1.f : 0.f;
    if (_done && _error.empty()) return 1.f;
    // 1 means done: the last bytes are still being checked and stored.
    return std::min(0.999f, static_cast<float>(static_cast<double>(DownloadedBytes()) / static_cast<double>(_total)));
}

}  // namespace Morrow::Addressables
