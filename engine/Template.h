// Templates: registered builders that make a fresh copy of an object tree (cars, tunnels, passengers,
// screens, popups, effects). A copy is named after the template followed by "(Clone)".
// The builder receives the new root object and fills in its components and children; lifecycle
// callbacks (Awake, OnEnable) run only after the whole tree is built, as for a copied template.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Engine {

class GameObject;

class Template {
public:
    using Builder = std::function<void(GameObject& root)>;
    Template(std::string name, Builder builder) : _name(std::move(name)), _builder(std::move(builder)) {}
    const std::string& Name() const { return _name; }
    void Build(GameObject& root) const { _builder(root); }

private:
    std::string _name;
    Builder _builder;
};

class TemplateRegistry {
public:
    // Registers (or replaces) a template under its path, e.g. "Prefabs/Car4".
    const Template* Register(const std::string& path, Template::Builder builder, std::string name = {});
    const Template* Find(const std::string& path) const;

private:
    std::map<std::string, std::unique_ptr<Template>, std::less<>> _templates;
};

}  // namespace Engine
