// Arbitrary bytes as a content catalogue from a server, and as the object trees and clips of its
// bundles. Reading must never fault; a catalogue that is taken names only safe files, and writing it
// out reads back the same.
#include "assets/ContentAssets.h"
#include "assets/ContentCatalog.h"
#include "assets/ContentObjects.h"
#include "assets/Sha256.h"
#include "engine/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, const std::size_t size) {
    static const bool quiet = [] {
        Engine::Log::SetStderrEnabled(false);
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (auto catalog = Morrow::Addressables::ContentCatalog::Parse(text, "catalog.json", error)) {
        for (const auto& e : catalog->Entries)
            if (!Morrow::Addressables::IsSafeContentName(e.Address) || !Morrow::Addressables::IsSha256Hex(e.Bundle)) std::abort();
        auto again = Morrow::Addressables::ContentCatalog::Parse(catalog->Write(), "catalog.json", error);
        if (!again || again->Write() != catalog->Write()) std::abort();
    } else if (error.rfind("catalog.json", 0) != 0) {
        std::abort();  // every refusal names the file
    }
    Morrow::Addressables::ParseContentTemplate("fuzz", text, "bundle", error);
    Morrow::Addressables::ParseContentScene(text, "bundle", error);
    Morrow::Addressables::AnimatorController::Parse("fuzz", text, "bundle", error);
    return 0;
}
