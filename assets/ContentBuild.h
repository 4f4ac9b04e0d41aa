// The content build: reads DIR/content.json, which lists the remote assets of the folder,
//   {"assets": [{"address": "scenery.skyline", "type": "picture", "labels": ["scenery"], "file": "skyline.png"}]}
// checks each file for its type (a PNG, an object tree, a scene, clips of tweens, or any text), and
// writes every asset's bytes to OUT/<sha256> and the catalogue to OUT/catalog.json (atomically, the
// bundles first). Files are named relative to DIR and may not leave it. Built-in content is never
// listed: it resolves to the game's own resources.
#pragma once

#include "assets/ContentCatalog.h"

#include <filesystem>
#include <optional>
#include <string>

namespace Morrow::Addressables {

std::optional<ContentCatalog> BuildContent(const std::filesystem::path& dir, const std::filesystem::path& out,
                                                          std::string& error);

}  // namespace Morrow::Addressables
