/*
 * Keeps a record of the downloaded bundles in step with the files on disk, and deletes the least
 * recently used ones past a size cap. Use is counted, not timed: Touch and Added hand out rising
 * numbers from _nextUse, and Evict removes the lowest. The constructor reads the index and
 * corrects it by what the folder holds; later changes are made in memory and written out through
 * SaveIndex.
 */
#include "assets/ContentCache.h"

#include "assets/Sha256.h"
#include "engine/JsonFile.h"
#include "engine/Log.h"
#include "engine/Storage.h"

#include <algorithm>
#include <vector>

namespace Morrow::Addressables {

ContentCache::ContentCache(std::filesystem::path dataDir, std::int64_t capBytes)
    : _dataDir(std::move(dataDir)), _capBytes(capBytes) {
    LoadIndex();  // the folders are made by the first download: a game that downloads nothing adds nothing
}

void ContentCache::MakeFolders() const {
    std::error_code ec;
    std::filesystem::create_directories(Folder(), ec);
    std::filesystem::create_directories(PartialFolder(), ec);
}

void ContentCache::LoadIndex() {
    _bundles.clear();
    const Engine::JsonFile index = Engine::ReadJsonFile(IndexFile());
    std::string problem;
    if (index) {
        const nlohmann::json& j = *index.Value;
        const auto bundles = j.is_object() ? j.find("bundles") : j.end();
        // The order of the tests matters: when the root is not an object the first one settles it,
        // and the end iterator is not dereferenced.
        if (!j.is_object() || bundles == j.end() || !bundles->is_object()) {
            problem = "bundles: expected an object";
        } else {
            if (auto n = j.find("next_use"); n != j.end() && n->is_number_integer()) _nextUse = std::max<std::int64_t>(1, n->get<std::int64_t>());
            for (const auto& [sha, r] : bundles->items()) {
                if (!IsSha256Hex(sha) || !r.is_object() || !r.contains("size") || !r["size"].is_number_integer() ||
                    !r.contains("last_use") || !r["last_use"].is_number_integer()) {
                    problem = "bundles." + sha.substr(0, 64) + ": expected {size, last_use}";
                    // One bad record discards them all. Their files join again below with last use
                    // 0, so what is lost is the order of use.
                    _bundles.clear();
                    break;
                }
                _bundles[sha] = {r["size"].get<std::int64_t>(), r["last_use"].get<std::int64_t>()};
            }
        }
    } else if (!index.NotFound) {
        // A missing index is normal before the first download and is not reported; other read
        // errors are.
        problem = index.Error;
    }
    if (!problem.empty()) Engine::Log::Warning("Content cache: " + IndexFile().string() + ": " + problem + "; rebuilt from the folder");
    // The folder is the truth: records without a file go, files without a record join (oldest use).
    std::error_code ec;
    std::map<std::string, Record> found;
    // A folder that does not exist yet sets ec and gives the end iterator, so the loop does not
    // run and nothing is found.
    for (const auto& e : std::filesystem::directory_iterator(Folder(), ec)) {
        const std::string name = e.path().filename().string();
        std::error_code sec;
        if (!IsSha256Hex(name) || !e.is_regular_file(sec)) continue;
        const auto size = static_cast<std::int64_t>(e.file_size(sec));
        auto it = _bundles.find(name);
        // The size is taken from the file and not from the index; only the last use is carried
        // over.
        found[name] = {size, it == _bundles.end() ? 0 : it->second.LastUse};
    }
    const bool changed = found.size() != _bundles.size() || !problem.empty();
    _bundles = std::move(found);
    // Last uses of 7 and 12 raise _nextUse to at least 13, so the next bundle used counts as the
    // newest even if next_use was missing or too low.
    for (const auto& [sha, r] : _bundles) _nextUse = std::max(_nextUse, r.LastUse + 1);
    if (changed) SaveIndex();
}

void ContentCache::SaveIndex() const {
    std::error_code ec;
    std::filesystem::create_directories(_dataDir, ec);
    nlohmann::ordered_json bundles = nlohmann::ordered_json::object();
    for (const auto& [sha, r] : _bundles) bundles[sha] = {{"size", r.Size}, {"last_use", r.LastUse}};
    const nlohmann::ordered_json j{{"version", 1}, {"next_use", _nextUse}, {"bundles", bundles}};
    const auto written = Engine::Storage::WriteFileAtomically(IndexFile(), j.dump(1) + "\n");
    if (!written) Engine::Log::Warning("Content cache: " + IndexFile().string() + ": " + written.Error);
}

bool ContentCache::Has(const std::string& sha256, std::int64_t size) const {
    auto it = _bundles.find(sha256);
    if (it == _bundles.end() || it->second.Size != size) return false;
    std::error_code ec;
    // The record alone is not enough: a file deleted since the index was loaded makes file_size
    // fail, and ec turns that into false.
    return static_cast<std::int64_t>(std::filesystem::file_size(BundlePath(sha256), ec)) == size && !ec;
}

std::int64_t ContentCache::PartialBytes(const std::string& sha256) const {
    std::error_code ec;
    const auto n = std::filesystem::file_size(PartialPath(sha256), ec);
    return ec ? 0 : static_cast<std::int64_t>(n);
}

ContentCache::Check ContentCache::Verify(const std::string& sha256, std::int64_t size) const {
    std::error_code ec;
    const auto onDisk = std::filesystem::file_size(BundlePath(sha256), ec);
    if (ec) return Check::Missing;
    // Comparing sizes first spares hashing a file that cannot match. The index is not consulted
    // here, only the file.
    if (static_cast<std::int64_t>(onDisk) != size) return Check::Mismatch;
    const auto digest = Sha256::OfFile(BundlePath(sha256));
    return digest && *digest == sha256 ? Check::Good : Check::Mismatch;
}

void ContentCache::Touch(const std::string& sha256) {
    auto it = _bundles.find(sha256);
    if (it == _bundles.end()) return;
    it->second.LastUse = _nextUse++;
    SaveIndex();
}

// The new bundle joins the kept set, so it survives its own arrival even when it alone exceeds the
// cap. With save false the index is still written if Evict removed something.
void ContentCache::Added(const std::string& sha256, std::int64_t size, const std::set<std::string>& keep, bool save) {
    _bundles[sha256] = {size, _nextUse++};
    std::set<std::string> kept = keep;
    kept.insert(sha256);
    Evict(kept);
    if (save) SaveIndex();
}

void ContentCache::Remove(const std::string& sha256) {
    std::error_code ec;
    std::filesystem::remove(BundlePath(sha256), ec);
    if (_bundles.erase(sha256)) SaveIndex();
}

// With a cap of 100 and bundles of 60 (last use 3) and 50 (last use 5), the total of 110 drops the
// first and stops at 50. If all that remain are in keep, the total stays above the cap.
int ContentCache::Evict(const std::set<std::string>& keep) {
    int removed = 0;
    while (TotalBytes() > _capBytes) {
        auto oldest = _bundles.end();
        // Finds the lowest last use among bundles not kept. On a tie, as between files that joined
        // with 0, the strict comparison leaves the first in hash order.
        for (auto it = _bundles.begin(); it != _bundles.end(); ++it)
            if (!keep.count(it->first) && (oldest == _bundles.end() || it->second.LastUse < oldest->second.LastUse)) oldest = it;
        if (oldest == _bundles.end()) break;  // only bundles in use are left
        std::error_code ec;
        std::filesystem::remove(BundlePath(oldest->first), ec);
        Engine::Log::Info("Content cache: evicted " + oldest->first + " (" + std::to_string(oldest->second.Size) + " bytes)");
        // Dropping the record is what lowers TotalBytes and lets the loop end. It comes after the
        // log line, which still reads the record.
        _bundles.erase(oldest);
        ++removed;
    }
    if (removed) SaveIndex();
    return removed;
}

std::int64_t ContentCache::TotalBytes() const {
    std::int64_t total = 0;
    for (const auto& [sha, r] : _bundles) total += r.Size;
    return total;
}

}  // namespace Morrow::Addressables
