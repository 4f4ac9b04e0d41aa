/*
 * Turns asset names into file paths and reads them as text or JSON, reporting failures through
 * LoadError. Reads go to the disk each time; Cache and Failures are the shared maps that the typed
 * Load template fills.
 */
#include "engine/Resources.h"

#include "engine/JsonFile.h"
#include "engine/Storage.h"

#include <cstdlib>

namespace Engine {
namespace {
std::filesystem::path& RootOverride() {
    static std::filesystem::path root;
    return root;
}
}  // namespace

void Resources::SetRoot(std::filesystem::path root) {
    RootOverride() = std::move(root);
    // Cache keys hold the asset name but not the root, so entries from the old root would
    // otherwise answer for the new one.
    ClearCache();
}

std::filesystem::path Resources::Root() {
    if (!RootOverride().empty()) return RootOverride();
    if (const char* env = std::getenv("CORVANE_RESOURCES"); env && *env) return env;
    return CORVANE_RESOURCE_DIR;
}

std::filesystem::path Resources::PathOf(std::string_view path) {
    std::filesystem::path p = Root() / std::filesystem::path(std::string(path));
    // Whatever follows a last dot counts as an extension: "Level1" becomes "Level1.json", but
    // "Level1.5" stays as it is.
    if (!p.has_extension()) p += ".json";
    return p;
}

bool Resources::Exists(std::string_view path) {
    // Anything but a folder under the name counts: reading it then says what is wrong with it (a
    // FIFO, a device), instead of the game looking elsewhere as if it were missing.
    std::error_code ec;
    const auto status = std::filesystem::status(PathOf(path), ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

std::optional<std::string> Resources::ReadText(std::string_view path, LoadError* error) {
    const auto full = PathOf(path);
    const Storage::ReadResult read = Storage::ReadFile(full, JsonLimits{}.MaxBytes);
    if (!read.Ok()) {
        if (error) *error = {full.string(), read.NotFound ? "file not found" : read.Error};
        return std::nullopt;
    }
    return read.Bytes;
}

std::optional<nlohmann::json> Resources::ReadJson(std::string_view path, LoadError* error) {
    JsonFile file = ReadJsonFile(PathOf(path));
    if (!file) {
        if (error) *error = {file.File, file.Error};
        return std::nullopt;
    }
    return std::move(file.Value);
}

// Values are untyped; Load puts the type's name in the key, which makes its cast back to that type
// valid.
std::map<std::string, std::shared_ptr<const void>, std::less<>>& Resources::Cache() {
    static std::map<std::string, std::shared_ptr<const void>, std::less<>> cache;
    return cache;
}

std::map<std::string, LoadError, std::less<>>& Resources::Failures() {
    static std::map<std::string, LoadError, std::less<>> failures;
    return failures;
}

// Assets still held by callers live on through their shared_ptr. Clearing the failures lets a
// repaired file be tried again.
void Resources::ClearCache() {
    Cache().clear();
    Failures().clear();
}

}  // namespace Engine
