// The downloaded content on disk, in the game's data folder:
//   content/<sha256>        each bundle, named by the SHA-256 of its bytes; nothing else lives here
//   content-index.json      the bundles the cache holds, their sizes and the order of their last use
//   content-partial/        downloads not finished yet (<sha256>.part), resumed where they stopped
//   content-catalog.json    the last catalogue fetched, so cached content loads offline
// A bundle enters content/ only by a rename after its size and SHA-256 matched, so a bad or cut
// download never replaces a good file. Past the size cap the least recently used bundles go (never
// those asked to be kept). A malformed index is logged with its file and member and rebuilt from the
// folder; the bundles themselves are never lost with it.
// Main thread; the worker threads of a download write only into content-partial/ and rename into
// content/ (see ContentDownload).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace Morrow::Addressables {

class ContentCache {
public:
    static constexpr std::int64_t DefaultCapBytes = std::int64_t{512} << 20;

    ContentCache(std::filesystem::path dataDir, std::int64_t capBytes = DefaultCapBytes);

    std::filesystem::path Folder() const { return _dataDir / "content"; }
    std::filesystem::path IndexFile() const { return _dataDir / "content-index.json"; }
    std::filesystem::path PartialFolder() const { return _dataDir / "content-partial"; }
    std::filesystem::path CatalogFile() const { return _dataDir / "content-catalog.json"; }
    std::filesystem::path BundlePath(const std::string& sha256) const { return Folder() / sha256; }
    std::filesystem::path PartialPath(const std::string& sha256) const { return PartialFolder() / (sha256 + ".part"); }

    // The bundle is in the index and its file has the expected size (its hash is checked on use).
    bool Has(const std::string& sha256, std::int64_t size) const;
    // Bytes of an unfinished download already on disk.
    std::int64_t PartialBytes(const std::string& sha256) const;

    enum class Check { Good, Missing, Mismatch };
    // Size and SHA-256 of the cached file against what the catalogue says.
    Check Verify(const std::string& sha256, std::int64_t size) const;

    // A bundle was used now (least-recently-used order).
    void Touch(const std::string& sha256);
    // A verified bundle entered content/; evicts past the cap (never the bundles in `keep`). A download
    // adding many bundles writes the index once at its end (`save` false; the folder is the truth
    // when a run ends before that).
    void Added(const std::string& sha256, std::int64_t size, const std::set<std::string>& keep = {}, bool save = true);
    void SaveIndex() const;
    // Forgets a bundle and removes its file (a mismatch found on use).
    void Remove(const std::string& sha256);
    // Removes least recently used bundles until the total fits the cap; returns how many went.
    int Evict(const std::set<std::string>& keep);

    std::int64_t TotalBytes() const;
    std::int64_t CapBytes() const { return _capBytes; }
    void SetCapBytes(std::int64_t cap) { _capBytes = cap; }
    std::size_t Count() const { return _bundles.size(); }
    // content/ and content-partial/ (made when a download begins).
    void MakeFolders() const;

private:
    struct Record {
        std::int64_t Size = 0;
        std::int64_t LastUse = 0;
    };
    void LoadIndex();

    std::filesystem::path _dataDir;
    std::int64_t _capBytes;
    std::map<std::string, Record> _bundles;
    std::int64_t _nextUse = 1;
};

}  // namespace Morrow::Addressables
