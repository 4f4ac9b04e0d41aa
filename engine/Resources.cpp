/*
 * Maps asset names to files under one root folder and reads them as text or JSON. PathOf asks Root
 * again on each call, so existence checks and reads follow the same rule, and ReadJson builds on
 * ReadText, which has already filled the error when a file cannot be opened. The root override and
 * the typed-asset cache are function-local statics, created on first use.
 */
#include "engine/Resources.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Engine {
namespace {
std::filesystem::path& RootOverride() {
    static std::filesystem::path root;
    return root;
}
}  // namespace

void Resources::SetRoot(std::filesystem::path root) {
    RootOverride() = std::move(root);
    // Cache keys contain the asset path but not the root, so assets parsed under the old root
    // would still be returned after the switch.
    ClearCache();
}

std::filesystem::path Resources::Root() {
    if (!RootOverride().empty()) return RootOverride();
    if (const char* env = std::getenv("CORVANE_RESOURCES"); env && *env) return env;
    return CORVANE_RESOURCE_DIR;
}

std::filesystem::path Resources::PathOf(std::string_view path) {
    std::filesystem::path p = Root() / std::filesystem::path(std::string(path));
    // A dot in the last component counts as an extension, so "Level1.5" is looked up without
    // ".json".
    if (!p.has_extension()) p += ".json";
    return p;
}

bool Resources::Exists(std::string_view path) {
    // The error_code overload turns a failed lookup into false instead of an exception.
    std::error_code ec;
    return std::filesystem::is_regular_file(PathOf(path), ec);
}

std::optional<std::string> Resources::ReadText(std::string_view path, LoadError* error) {
    const auto full = PathOf(path);
    std::ifstream in(full, std::ios::binary);
    if (!in) {
        if (error) *error = {full.string(), "file not found or unreadable"};
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::optional<nlohmann::json> Resources::ReadJson(std::string_view path, LoadError* error) {
    auto text = ReadText(path, error);
    if (!text) return std::nullopt;
    try {
        return nlohmann::json::parse(*text);
    } catch (const nlohmann::json::parse_error& e) {
        if (error) *error = {PathOf(path).string(), std::string("malformed JSON: ") + e.what()};
        return std::nullopt;
    }
}

std::map<std::string, std::shared_ptr<const void>, std::less<>>& Resources::Cache() {
    static std::map<std::string, std::shared_ptr<const void>, std::less<>> cache;
    return cache;
}

void Resources::ClearCache() { Cache().clear(); }

}  // namespace Engine
