// Data assets loaded by path from the resources/ folder ("LevelConfig/Level1" reads
// resources/LevelConfig/Level1.json). Typed assets are parsed once and cached by path.
// The root is, in order: SetRoot(), the CORVANE_RESOURCES environment variable, the folder the
// build was configured with.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

struct LoadError {
    std::string File;     // the file that failed (full path)
    std::string Message;  // what and where: "CarDatas[2].Position: ..."
    bool Repeated = false;  // the same failure as an earlier load of this asset, already told
    std::string Text() const { return File + ": " + Message; }
};

class Resources {
public:
    static void SetRoot(std::filesystem::path root);
    static std::filesystem::path Root();
    // Full path of the asset at `path` (without extension; ".json" is added when none is given).
    static std::filesystem::path PathOf(std::string_view path);
    // Whether something other than a folder stands at the asset's path (it may still fail to read).
    static bool Exists(std::string_view path);

    // Reads the asset's text; nullopt with `error` filled when it is missing, unreadable, not a
    // regular file or larger than JsonLimits allow.
    static std::optional<std::string> ReadText(std::string_view path, LoadError* error = nullptr);
    // Reads and parses the asset as JSON within JsonLimits (ReadJsonFile); nullopt with `error`
    // filled, naming the member, when it is missing, malformed or nested too deep.
    static std::optional<nlohmann::json> ReadJson(std::string_view path, LoadError* error = nullptr);

    // A typed asset, parsed once by `parse` and cached by path. Returns nullptr when the file is
    // missing or `parse` fails (throws or returns nullptr); `error` says why. A failure is kept
    // too: later loads of the asset return it at once, marked Repeated, so it is told once.
    template <class T>
    static std::shared_ptr<const T> Load(
        std::string_view path, const std::function<std::shared_ptr<T>(const nlohmann::json&, const std::string& file)>& parse,
        LoadError* error = nullptr);

    static void ClearCache();

private:
    static std::map<std::string, std::shared_ptr<const void>, std::less<>>& Cache();
    static std::map<std::string, LoadError, std::less<>>& Failures();
};

template <class T>
std::shared_ptr<const T> Resources::Load(
    std::string_view path, const std::function<std::shared_ptr<T>(const nlohmann::json&, const std::string& file)>& parse,
    LoadError* error) {
    auto& cache = Cache();
    const std::string key = std::string(typeid(T).name()) + "|" + std::string(path);
    if (auto it = cache.find(key); it != cache.end()) return std::static_pointer_cast<const T>(it->second);
    auto& failures = Failures();
    if (auto it = failures.find(key); it != failures.end()) {
        if (error) {
            *error = it->second;
            error->Repeated = true;
        }
        return nullptr;
    }
    LoadError local;
    LoadError& why = error ? *error : local;
    const auto fail = [&](LoadError e) -> std::shared_ptr<const T> {
        e.Repeated = false;
        why = e;
        failures[key] = std::move(e);
        return nullptr;
    };
    auto json = ReadJson(path, &why);
    if (!json) return fail(why);
    const std::string file = PathOf(path).string();
    std::shared_ptr<T> asset;
    try {
        asset = parse(*json, file);
    } catch (const std::exception& e) {
        return fail({file, e.what()});
    } catch (...) {
        return fail({file, "could not be read"});
    }
    if (!asset) return fail(why.Message.empty() ? LoadError{file, "could not be read"} : why);
    cache[key] = asset;
    return asset;
}

}  // namespace Engine
