/*
 * Reads a content catalogue from JSON text, answers lookups on it and writes it back as JSON.
 * Parse checks each entry before appending it to Entries and returns the catalogue only after the
 * last one has passed, applying IsSafeContentName and IsContentType to names and types. Find and
 * BundlesOf return pointers into Entries, which hold only while that vector is left unchanged.
 */
#include "assets/ContentCatalog.h"

#include "assets/Sha256.h"
#include "engine/JsonFile.h"

#include <algorithm>
#include <set>

namespace Morrow::Addressables {

bool CatalogEntry::HasLabel(std::string_view label) const {
    return std::find(Labels.begin(), Labels.end(), label) != Labels.end();
}

// Works on bytes, so a non-ASCII letter is refused. "scenery.skyline" passes; ".hidden", "a..b"
// and "a/b" do not.
bool IsSafeContentName(std::string_view name) {
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    if (name.find("..") != std::string_view::npos) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

bool IsContentType(std::string_view type) {
    return type == "text" || type == "picture" || type == "template" || type == "scene" || type == "animation";
}

const CatalogEntry* ContentCatalog::Find(std::string_view address) const {
    for (const auto& e : Entries)
        if (e.Address == address) return &e;
    return nullptr;
}

std::vector<const CatalogEntry*> ContentCatalog::BundlesOf(std::string_view label) const {
    std::vector<const CatalogEntry*> out;
    // Holds the bundles already taken, so the first matching entry in catalogue order stands for
    // its bundle. The label is tested first: an entry without it does not use up the bundle for a
    // later one that has it.
    std::set<std::string> seen;
    for (const auto& e : Entries)
        if (e.HasLabel(label) && seen.insert(e.Bundle).second) out.push_back(&e);
    return out;
}

std::optional<ContentCatalog> ContentCatalog::Parse(std::string_view text, const std::string& file, std::string& error) {
    Engine::JsonFile parsed = Engine::ParseJson(text, file);
    if (!parsed) {
        error = parsed.Text();
        return std::nullopt;
    }
    const nlohmann::json& j = *parsed.Value;
    // Sets `error` and gives the nullopt that Parse returns, so each check can end in one `return
    // fail(...)`; the half-filled catalogue is dropped.
    auto fail = [&](const std::string& where, const std::string& why) {
        error = file + ": " + where + ": " + why;
        return std::nullopt;
    };
    if (!j.is_object()) return fail("(root)", "expected an object");
    ContentCatalog c;
    auto version = j.find("version");
    if (version == j.end() || !version->is_number_integer()) return fail("version", "expected a whole number");
    c.Version = version->get<int>();
    if (c.Version != CurrentVersion)
        return fail("version", "this game reads version " + std::to_string(CurrentVersion) + ", got " + std::to_string(c.Version));
    auto entries = j.find("entries");
    if (entries == j.end() || !entries->is_array()) return fail("entries", "expected an array");
    if (entries->size() > MaxEntries) return fail("entries", "more than " + std::to_string(MaxEntries) + " entries");
    std::set<std::string> addresses;
    for (size_t i = 0; i < entries->size(); ++i) {
        const auto& e = (*entries)[i];
        const std::string at = "entries[" + std::to_string(i) + "]";
        if (!e.is_object()) return fail(at, "expected an object");
        CatalogEntry out;
        // False for a missing key as well as for a value that is not a string. Callers test it
        // first, so the content check after `||` only sees text that was really read.
        auto textOf = [&](const char* key, std::string& value) {
            auto it = e.find(key);
            if (it == e.end() || !it->is_string()) return false;
            value = it->get<std::string>();
            return true;
        };
        if (!textOf("address", out.Address) || !IsSafeContentName(out.Address))
            return fail(at + ".address", "expected a name of letters, digits, '.', '_' or '-' (no path separator, no \"..\")");
        // Find stops at the first match, so a second entry with the same address could never be
        // reached.
        if (!addresses.insert(out.Address).second) return fail(at + ".address", "'" + out.Address + "' is listed twice");
        if (!textOf("type", out.Type) || !IsContentType(out.Type))
            return fail(at + ".type", "expected text, picture, template, scene or animation");
        // An empty array is accepted, a missing one is not.
        auto labels = e.find("labels");
        if (labels == e.end() || !labels->is_array()) return fail(at + ".labels", "expected an array of names");
        for (size_t k = 0; k < labels->size(); ++k) {
            const auto& l = (*labels)[k];
            if (!l.is_string() || !IsSafeContentName(l.get<std::string>()))
                return fail(at + ".labels[" + std::to_string(k) + "]", "expected a name of letters, digits, '.', '_' or '-'");
            out.Labels.push_back(l.get<std::string>());
        }
        if (!textOf("sha256", out.Sha256) || !IsSha256Hex(out.Sha256))
            return fail(at + ".sha256", "expected 64 lower-case hex digits");
        if (!textOf("bundle", out.Bundle) || !IsSha256Hex(out.Bundle))
            return fail(at + ".bundle", "expected the bundle's SHA-256 as its name (no path separator, no \"..\")");
        // From here on the file name and the expected hash are the same string.
        if (out.Bundle != out.Sha256) return fail(at + ".bundle", "a bundle is named by its SHA-256, which is " + out.Sha256);
        // The order matters: presence, then type, then value. Sizes 0 and 1073741824 pass,
        // 1073741825 does not.
        auto size = e.find("size");
        if (size == e.end() || !size->is_number_integer() || size->get<std::int64_t>() < 0 ||
            size->get<std::int64_t>() > MaxBundleBytes)
            return fail(at + ".size", "expected a whole number of bytes up to 1 GiB");
        out.Size = size->get<std::int64_t>();
        c.Entries.push_back(std::move(out));
    }
    return c;
}

// ordered_json keeps the keys in the order given here, where plain json would sort them. Nothing
// is checked on the way out; the rules are applied when the text is parsed.
std::string ContentCatalog::Write() const {
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const auto& e : Entries)
        entries.push_back({{"address", e.Address},
                           {"type", e.Type},
                           {"labels", e.Labels},
                           {"bundle", e.Bundle},
                           {"size", e.Size},
                           {"sha256", e.Sha256}});
    return nlohmann::ordered_json{{"version", Version}, {"entries", entries}}.dump(2) + "\n";
}

}  // namespace Morrow::Addressables
