/*
 * Turns a manifest of asset files into a folder of bundles named by hash, plus one catalogue that
 * lists them. Each entry goes through the same order: address, type, labels, file path, content,
 * then hash and write. The first failure ends the build with the error set; bundles written by
 * then stay in the output folder.
 */
#include "assets/ContentBuild.h"

#include "assets/ContentAssets.h"
#include "assets/ContentObjects.h"
#include "assets/Sha256.h"
#include "engine/JsonFile.h"
#include "engine/Storage.h"

#include <set>

namespace Morrow::Addressables {


std::optional<ContentCatalog> BuildContent(const std::filesystem::path& dir, const std::filesystem::path& out, std::string& error) {
    const std::filesystem::path manifest = dir / "content.json";
    const Engine::JsonFile file = Engine::ReadJsonFile(manifest);
    if (!file) {
        error = file.Text();
        return std::nullopt;
    }
    auto fail = [&](const std::string& where, const std::string& why) {
        error = manifest.string() + ": " + where + ": " + why;
        return std::nullopt;
    };
    const auto& j = *file.Value;
    if (!j.is_object() || !j.contains("assets") || !j["assets"].is_array()) return fail("assets", "expected an array");
    ContentCatalog catalog;
    std::set<std::string> addresses;
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        error = out.string() + ": cannot be created: " + ec.message();
        return std::nullopt;
    }
    for (size_t i = 0; i < j["assets"].size(); ++i) {
        const auto& a = j["assets"][i];
        const std::string at = "assets[" + std::to_string(i) + "]";
        if (!a.is_object()) return fail(at, "expected an object");
        CatalogEntry e;
        // A missing member and one that is not a text both come back empty; for the file name, the
        // name.empty() test below then refuses it.
        const auto text = [&a](const char* key) {
            const auto it = a.find(key);
            return it != a.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        e.Address = text("address");
        e.Type = text("type");
        if (!Morrow::Addressables::IsSafeContentName(e.Address))
            return fail(at + ".address", "expected a name of letters, digits, '.', '_' or '-' (no path separator, no \"..\")");
        // The set serves only this test: second is false when an earlier entry already took the
        // address.
        if (!addresses.insert(e.Address).second) return fail(at + ".address", "'" + e.Address + "' is listed twice");
        if (!Morrow::Addressables::IsContentType(e.Type)) return fail(at + ".type", "expected text, picture, template, scene or animation");
        if (!a.contains("labels") || !a["labels"].is_array()) return fail(at + ".labels", "expected an array of names");
        for (const auto& l : a["labels"]) {
            if (!l.is_string() || !Morrow::Addressables::IsSafeContentName(l.get<std::string>()))
                return fail(at + ".labels", "expected names of letters, digits, '.', '_' or '-'");
            e.Labels.push_back(l.get<std::string>());
        }
        const std::string name = text("file");
        const std::filesystem::path rel(name);
        bool leaves = name.empty() || rel.is_absolute();
        // Only a whole part equal to ".." counts. "art/../sky.png" is refused although it would
        // end inside the folder, while "sky..png" passes.
        for (const auto& part : rel) leaves = leaves || part == "..";
        if (leaves) return fail(at + ".file", "expected a file inside " + dir.string());
        const auto bytes = Engine::Storage::ReadFile(dir / rel, static_cast<std::size_t>(ContentCatalog::MaxBundleBytes));
        if (!bytes.Ok()) return fail(at + ".file", (dir / rel).string() + ": " + bytes.Error);
        // The checks below report through this text alone: the parsers' results are dropped, and a
        // message left here fails the entry. The text type has no branch, so its bytes are
        // accepted as they are.
        std::string problem;
        const std::string label = (dir / rel).string();
        if (e.Type == "picture") {
            // With position 0, rfind can match only at the start, so this tests the eight-byte PNG
            // signature and does not decode the picture.
            if (bytes.Bytes.rfind("\x89PNG\r\n\x1a\n", 0) != 0) problem = label + ": not a PNG picture";
        } else if (e.Type == "template") {
            if (!Morrow::Addressables::ParseContentTemplate(e.Address, bytes.Bytes, label, problem)) {}
        } else if (e.Type == "scene") {
            if (!Morrow::Addressables::ParseContentScene(bytes.Bytes, label, problem)) {}
        } else if (e.Type == "animation") {
            if (!Morrow::Addressables::AnimatorController::Parse(e.Address, bytes.Bytes, label, problem)) {}
        }
        if (!problem.empty()) return fail(at + ".file", problem);
        e.Sha256 = Morrow::Addressables::Sha256::OfBytes(bytes.Bytes);
        e.Bundle = e.Sha256;
        e.Size = static_cast<std::int64_t>(bytes.Bytes.size());
        // The file name is the hash of the bytes, so two assets with equal bytes share one bundle,
        // and a repeated build into the same folder writes only the bundles it lacks.
        if (!std::filesystem::exists(out / e.Bundle)) {
            const auto written = Engine::Storage::WriteFileAtomically(out / e.Bundle, bytes.Bytes);
            if (!written) {
                error = (out / e.Bundle).string() + ": " + written.Error;
                return std::nullopt;
            }
        }
        catalog.Entries.push_back(std::move(e));
    }
    // Written after the bundles, so the new catalogue does not name one still to be written. A
    // build that fails earlier leaves a previous catalog.json as it was.
    const auto written = Engine::Storage::WriteFileAtomically(out / "catalog.json", catalog.Write());
    if (!written) {
        error = (out / "catalog.json").string() + ": " + written.Error;
        return std::nullopt;
    }
    return catalog;
}

}  // namespace Morrow::Addressables
