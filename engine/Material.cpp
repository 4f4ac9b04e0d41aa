/*
 * Loads named materials from their JSON assets and checks each member it knows before taking it.
 * Load hands FromJson to Resources::Load as the builder; FromJson starts from a default Material,
 * overwrites what the file gives, and reports a bad member by throwing through Fail. Members it
 * does not know are ignored.
 */
#include "engine/Material.h"

#include "engine/JsonFile.h"
#include "engine/Log.h"

#include <filesystem>
#include <stdexcept>

namespace Engine {
namespace {

std::string Shown(const nlohmann::json& value) { return JsonShown(value, 40); }

[[noreturn]] void Fail(std::string_view member, const std::string& why) {
    throw std::runtime_error(std::string(member) + ": " + why);
}

float UnitNumber(const nlohmann::json& value, std::string_view member) {
    if (!value.is_number()) Fail(member, "expected a number from 0 to 1, got " + Shown(value));
    const double v = value.get<double>();
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well.
    if (!(v >= 0.0 && v <= 1.0)) Fail(member, "expected a number from 0 to 1, got " + Shown(value));
    return static_cast<float>(v);
}

}  // namespace

std::string Material::PathOf(std::string_view name) { return "Materials/" + std::string(name); }

std::shared_ptr<const Material> Material::Load(std::string_view name, LoadError* error) {
    LoadError local;
    LoadError* const out = error ? error : &local;
    if (name.empty()) {
        *out = {(Resources::Root() / "Materials").string(), "a material needs a name"};
    } else if (auto material = Resources::Load<Material>(PathOf(name), &Material::FromJson, out)) {
        return material;
    }
    // A caller that passed `error` gets the failure there; otherwise it is logged here, unless it
    // is marked as Repeated.
    if (!error && !local.Repeated) Log::Error("Material: " + local.Text());
    return nullptr;
}

std::shared_ptr<Material> Material::FromJson(const nlohmann::json& json, const std::string& file) {
    if (!json.is_object()) throw std::runtime_error("expected a JSON object, got " + Shown(json));
    auto material = std::make_shared<Material>();
    // "Materials/Car4_Red.json" gives "Car4_Red", which becomes the name whether or not the file
    // states one.
    const std::string fileName = std::filesystem::path(file).stem().string();
    material->Name = fileName;

    if (auto it = json.find("Name"); it != json.end()) {
        if (!it->is_string()) Fail("Name", "expected text, got " + Shown(*it));
        // A copied file whose name was not updated would otherwise paint every car with the old colour.
        if (it->get<std::string>() != fileName)
            Fail("Name", "'" + ShortMessage(it->get<std::string>(), 60) + "' does not match the file name '" + fileName + "'");
    }
    if (auto it = json.find("Color"); it != json.end()) {
        if (!it->is_array() || (it->size() != 3 && it->size() != 4))
            Fail("Color", "expected 3 or 4 numbers from 0 to 1, got " + Shown(*it));
        // Three numbers leave alpha at its default of 1; the size test above keeps the index
        // within the four components.
        for (std::size_t i = 0; i < it->size(); ++i)
            material->Color[static_cast<int>(i)] = UnitNumber((*it)[i], "Color[" + std::to_string(i) + "]");
    }
    if (auto it = json.find("Texture"); it != json.end() && !it->is_null()) {
        if (!it->is_string()) Fail("Texture", "expected text or null, got " + Shown(*it));
        // Empty text counts as no texture, just like null.
        if (!it->get<std::string>().empty()) material->Texture = it->get<std::string>();
    }
    if (auto it = json.find("Gloss"); it != json.end()) material->Gloss = UnitNumber(*it, "Gloss");
    return material;
}

}  // namespace Engine
