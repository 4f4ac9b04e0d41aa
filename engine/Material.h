// A surface material: a colour, an optional texture and how glossy the surface is. Materials are data
// assets at "Materials/<Name>" (resources/Materials/<Name>.json), for example:
//   {"Name": "Car4_Red", "Color": [0.91, 0.22, 0.24, 1.0], "Texture": "CarBody", "Gloss": 0.6}
// "Name" may be left out (it is then the file's name) but must match the file's name when given;
// "Color" holds 3 or 4 numbers from 0 to 1 (alpha 1 when left out); "Texture" may be left out or null;
// "Gloss" is from 0 to 1 and 0.5 when left out.
#pragma once

#include "engine/Math.h"
#include "engine/Resources.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

struct Material {
    std::string Name;
    Vector4 Color{1.f, 1.f, 1.f, 1.f};  // rgba, each 0..1
    std::optional<std::string> Texture;
    float Gloss = 0.5f;  // 0 matte .. 1 mirror-like
    // Drawn in exactly its colour, without light (grounds whose colours the configuration gives);
    // blob shadows still fall on it.
    bool Unlit = false;

    // Asset path of a material name: "Car4_Red" -> "Materials/Car4_Red".
    static std::string PathOf(std::string_view name);

    // The material named `name`, parsed once and shared; nullptr with `error` filled when the file is
    // missing or malformed (written to the log when `error` is null, so a failure is never silent).
    static std::shared_ptr<const Material> Load(std::string_view name, LoadError* error = nullptr);

    // Builds a material from its JSON; `file` is the file it came from. Throws std::runtime_error whose
    // text names the member and what is wrong with it, e.g. "Color: expected 3 or 4 numbers, got 2".
    static std::shared_ptr<Material> FromJson(const nlohmann::json& json, const std::string& file);
};

}  // namespace Engine
