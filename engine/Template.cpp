#include "engine/Template.h"

namespace Engine {

const Template* TemplateRegistry::Register(const std::string& path, Template::Builder builder, std::string name) {
    if (name.empty()) {
        const size_t slash = path.rfind('/');
        name = slash == std::string::npos ? path : path.substr(slash + 1);
    }
    auto& slot = _templates[path];
    // Replacing keeps the same Template object, so pools keyed by it stay valid.
    if (slot) {
        *slot = Template(std::move(name), std::move(builder));
    } else {
        slot = std::make_unique<Template>(std::move(name), std::move(builder));
    }
    return slot.get();
}

const Template* TemplateRegistry::Find(const std::string& path) const {
    auto it = _templates.find(path);
    return it == _templates.end() ? nullptr : it->second.get();
}

}  // namespace Engine
