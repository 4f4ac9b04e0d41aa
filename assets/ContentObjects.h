// Object trees of remote content: a "template" bundle is one object, a "scene" bundle a list of root
// objects, in JSON:
//   {"name": "Lamp", "tag": "", "active": true, "position": [x,y,z], "rotation": [x,y,z], "scale": [x,y,z],
//    "components": [{"type": "SpriteRenderer", "sprite": "scenery.lamp", "color": [r,g,b,a], "size": [w,h],
//                    "order": 0},
//                   {"type": "MeshRenderer", "mesh": "Box"},
//                   {"type": "Animator", "clip": "Sway"}],
//    "children": [ ... ]}
//   a scene: {"objects": [ ... ]}
// Parsed and checked whole before anything is built (at most 16 levels and 2,000 objects, numbers
// within 10,000), so a bad bundle is refused with the member named and never half built.
#pragma once

#include "engine/Scene.h"
#include "engine/Template.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Morrow::Addressables {

// A template that builds the object described by `text`; nullopt with `error` naming the member.
std::shared_ptr<Engine::Template> ParseContentTemplate(const std::string& name, std::string_view text,
                                                       const std::string& file, std::string& error);
// A scene builder for the objects described by `text`.
std::optional<Engine::SceneBuilder> ParseContentScene(std::string_view text, const std::string& file, std::string& error);

}  // namespace Morrow::Addressables
