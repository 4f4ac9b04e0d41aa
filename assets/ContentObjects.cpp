/*
 * Turns JSON descriptions of object trees into a template or a scene builder. Reader first copies
 * the whole JSON into plain ObjectDesc and ComponentDesc values, throwing at the first bad member;
 * the two Parse functions turn that exception into `error`. What they return is a closure over the
 * finished descriptions, and only when it runs does Fill create components and children. The
 * closure shares its descriptions and does not change them, so it can run more than once.
 */
#include "assets/ContentObjects.h"

#include "assets/Animator.h"
#include "engine/GameObject.h"
#include "engine/JsonFile.h"
#include "engine/Render/MeshRenderer.h"
#include "engine/Render/SpriteRenderer.h"
#include "engine/Transform.h"
#include "engine/World.h"

#include <cmath>
#include <stdexcept>
#include <vector>

namespace Morrow::Addressables {
namespace {

// Holds the fields of all three component types together; Fill uses those that belong to Type and
// ignores the rest.
struct ComponentDesc {
    std::string Type, Sprite, Mesh, Clip;
    Engine::Vector4 Color{1.f};
    Engine::Vector2 Size{1.f, 1.f};
    int Order = 0;
};

struct ObjectDesc {
    std::string Name = "Object", Tag;
    bool Active = true;
    Engine::Vector3 Position{0.f}, Rotation{0.f}, Scale{1.f};
    std::vector<ComponentDesc> Components;
    std::vector<ObjectDesc> Children;
};

// Objects counts over the Reader's whole life, so the limit covers a full tree, or all roots of a
// scene when they share one Reader.
struct Reader {
    int Objects = 0;

    [[noreturn]] static void Fail(const std::string& where, const std::string& why) { throw std::runtime_error(where + ": " + why); }

    // N comes from the array passed in, so a float[4] demands exactly four numbers. Both 10000 and
    // -10000 are accepted.
    template <int N>
    static void Numbers(const nlohmann::json& j, const std::string& where, float (&out)[N]) {
        if (!j.is_array() || j.size() != N) Fail(where, "expected " + std::to_string(N) + " numbers");
        for (int i = 0; i < N; ++i) {
            if (!j[i].is_number() || !std::isfinite(j[i].get<double>()) || std::abs(j[i].get<double>()) > 10000.0)
                Fail(where, "expected numbers within 10000");
            out[i] = j[i].get<float>();
        }
    }
    // Only a missing key gives the fallback; a null or a number under the key is an error. The
    // length is counted in bytes, so a non-ASCII letter takes more than one.
    static std::string Text(const nlohmann::json& j, const char* key, const std::string& where, std::string fallback) {
        auto it = j.find(key);
        if (it == j.end()) return fallback;
        if (!it->is_string() || it->get<std::string>().size() > 128) Fail(where + "." + key, "expected a text of up to 128 characters");
        return it->get<std::string>();
    }

    // Reads one object and, by recursion, its children. `where` grows along the way, so an error
    // reads like "(root).children[0].components[1].color: expected 4 numbers".
    ObjectDesc Object(const nlohmann::json& j, const std::string& where, int depth) {
        // Roots start at depth 0, so depth 16 passes and 17 fails. This also bounds the recursion
        // of Fill, which walks the same tree.
        if (depth > 16) Fail(where, "objects nest deeper than 16 levels");
        if (++Objects > 2000) Fail(where, "more than 2000 objects");
        if (!j.is_object()) Fail(where, "expected an object");
        ObjectDesc o;
        o.Name = Text(j, "name", where, o.Name);
        o.Tag = Text(j, "tag", where, "");
        if (auto a = j.find("active"); a != j.end()) {
            if (!a->is_boolean()) Fail(where + ".active", "expected true or false");
            o.Active = a->get<bool>();
        }
        float v[3];
        // `j` is const, and operator[] on a const object needs the key to exist, so contains has
        // to come first.
        if (j.contains("position")) { Numbers(j["position"], where + ".position", v); o.Position = {v[0], v[1], v[2]}; }
        if (j.contains("rotation")) { Numbers(j["rotation"], where + ".rotation", v); o.Rotation = {v[0], v[1], v[2]}; }
        if (j.contains("scale")) { Numbers(j["scale"], where + ".scale", v); o.Scale = {v[0], v[1], v[2]}; }
        if (auto cs = j.find("components"); cs != j.end()) {
            if (!cs->is_array()) Fail(where + ".components", "expected an array");
            for (size_t i = 0; i < cs->size(); ++i) {
                const std::string at = where + ".components[" + std::to_string(i) + "]";
                const auto& cj = (*cs)[i];
                if (!cj.is_object()) Fail(at, "expected an object");
                ComponentDesc c;
                c.Type = Text(cj, "type", at, "");
                // A missing type reads as "" and fails here too. Fill relies on this check: its
                // last branch takes whatever is left to be an Animator, so a new type must be
                // added in both places.
                if (c.Type != "SpriteRenderer" && c.Type != "MeshRenderer" && c.Type != "Animator")
                    Fail(at + ".type", "expected SpriteRenderer, MeshRenderer or Animator");
                c.Sprite = Text(cj, "sprite", at, "");
                c.Mesh = Text(cj, "mesh", at, "Box");
                c.Clip = Text(cj, "clip", at, "");
                float color[4], size[2];
                if (cj.contains("color")) { Numbers(cj["color"], at + ".color", color); c.Color = {color[0], color[1], color[2], color[3]}; }
                if (cj.contains("size")) { Numbers(cj["size"], at + ".size", size); c.Size = {size[0], size[1]}; }
                if (auto order = cj.find("order"); order != cj.end()) {
                    if (!order->is_number_integer() || std::abs(order->get<long long>()) > 10000) Fail(at + ".order", "expected a whole number");
                    c.Order = order->get<int>();
                }
                o.Components.push_back(std::move(c));
            }
        }
        if (auto ch = j.find("children"); ch != j.end()) {
            if (!ch->is_array()) Fail(where + ".children", "expected an array");
            for (size_t i = 0; i < ch->size(); ++i)
                o.Children.push_back(Object((*ch)[i], where + ".children[" + std::to_string(i) + "]", depth + 1));
        }
        return o;
    }
};

// Builds the description onto an object that already exists. The object's own name and active flag
// are not applied here; for children, the loop below does that.
void Fill(Engine::GameObject& object, const ObjectDesc& desc) {
    object.SetTag(desc.Tag);
    Engine::Transform& t = object.GetTransform();
    t.SetLocalPosition(desc.Position);
    t.SetLocalEulerAngles(desc.Rotation);
    t.SetLocalScale(desc.Scale);
    for (const ComponentDesc& c : desc.Components) {
        if (c.Type == "SpriteRenderer") {
            auto* r = object.AddComponent<Engine::SpriteRenderer>();
            r->Sprite = c.Sprite;
            r->Color = c.Color;
            r->Size = c.Size;
            r->SortingOrder = c.Order;
        } else if (c.Type == "MeshRenderer") {
            object.AddComponent<Engine::MeshRenderer>()->Mesh = c.Mesh;
        } else {
            object.AddComponent<Animator>()->DefaultClip = c.Clip;
        }
    }
    for (const ObjectDesc& child : desc.Children) {
        // The parent's transform is passed at creation, and the child is switched off only after
        // its whole subtree has been built.
        Engine::GameObject* o = object.World().CreateGameObject(child.Name, &t);
        Fill(*o, child);
        if (!child.Active) o->SetActive(false);
    }
}

}  // namespace

// Returns null with `error` set on failure. The template gets the `name` passed in, not the one in
// the JSON.
std::shared_ptr<Engine::Template> ParseContentTemplate(const std::string& name, std::string_view text,
                                                       const std::string& file, std::string& error) {
    const Engine::JsonFile parsed = Engine::ParseJson(text, file);
    if (!parsed) {
        error = parsed.Text();
        return nullptr;
    }
    // Reader::Fail throws, and the JSON library's own exceptions also derive from std::exception,
    // so both end up in `error` with the file name in front.
    try {
        Reader reader;
        auto desc = std::make_shared<const ObjectDesc>(reader.Object(*parsed.Value, "(root)", 0));
        // Capturing the shared_ptr by value keeps the descriptions alive as long as the template
        // holds the function.
        return std::make_shared<Engine::Template>(name, [desc](Engine::GameObject& root) { Fill(root, *desc); });
    } catch (const std::exception& e) {
        error = file + ": " + e.what();
        return nullptr;
    }
}

// An empty "objects" array is valid and gives a builder that creates nothing.
std::optional<Engine::SceneBuilder> ParseContentScene(std::string_view text, const std::string& file, std::string& error) {
    const Engine::JsonFile parsed = Engine::ParseJson(text, file);
    if (!parsed) {
        error = parsed.Text();
        return std::nullopt;
    }
    try {
        const auto& j = *parsed.Value;
        if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array()) Reader::Fail("objects", "expected an array");
        // One Reader for all roots: two roots of 1500 objects each fail in the second, at object
        // 2001.
        Reader reader;
        auto descs = std::make_shared<std::vector<ObjectDesc>>();
        for (size_t i = 0; i < j["objects"].size(); ++i)
            descs->push_back(reader.Object(j["objects"][i], "objects[" + std::to_string(i) + "]", 0));
        // Roots are created without a parent, in the order of the array, and each is switched off
        // only after Fill is through with it.
        return Engine::SceneBuilder([descs](Engine::World& world) {
            for (const ObjectDesc& s : *descs) {
                Engine::GameObject* o = world.CreateGameObject(s.Name);
                Fill(*o, s);
                if (!s.Active) o->SetActive(false);
            }
        });
    } catch (const std::exception& e) {
        error = file + ": " + e.what();
        return std::nullopt;
    }
}

}  // namespace Morrow::Addressables
