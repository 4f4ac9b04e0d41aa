// The content catalogue (catalog.json of a content build): every remote asset by address, with its
// type, labels and the bundle that holds its bytes. A bundle is named by the SHA-256 of its bytes,
// so a name says what the file must hash to and equal files share one bundle.
//
//   {"version": 1, "entries": [{"address": "scenery.skyline", "type": "picture", "labels": ["scenery"],
//                                "bundle": "<64 hex>", "size": 1234, "sha256": "<64 hex>"}]}
//
// Types: "text", "picture" (PNG), "template" and "scene" (object trees, assets/ContentObjects.h),
// "animation" (named clips of tweens). Addresses and labels are flat names: letters, digits and
// "._-", never a path separator or "..", because nothing a server sends may choose a path.
// No state; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Morrow::Addressables {

struct CatalogEntry {
    std::string Address;
    std::string Type;
    std::vector<std::string> Labels;
    std::string Bundle;
    std::int64_t Size = 0;
    std::string Sha256;
    bool HasLabel(std::string_view label) const;
};

struct ContentCatalog {
    static constexpr int CurrentVersion = 1;
    static constexpr std::int64_t MaxBundleBytes = std::int64_t{1} << 30;
    static constexpr std::size_t MaxEntries = 10000;

    int Version = CurrentVersion;
    std::vector<CatalogEntry> Entries;

    const CatalogEntry* Find(std::string_view address) const;
    // Entries under `label`, each bundle once.
    std::vector<const CatalogEntry*> BundlesOf(std::string_view label) const;

    // Parses and checks a catalogue; nullopt with `error` = "file: entries[2].bundle: ..." when any
    // entry is malformed (a catalogue is taken whole or not at all).
    static std::optional<ContentCatalog> Parse(std::string_view text, const std::string& file, std::string& error);
    std::string Write() const;
};

// Addresses and labels: 1-128 of letters, digits, '.', '_' and '-', not starting with '.', no "..".
bool IsSafeContentName(std::string_view name);
// Types a catalogue may name.
bool IsContentType(std::string_view type);

}  // namespace Morrow::Addressables
