#include "engine/Render/DrawList2D.h"

namespace Engine {

ImageRegistry& ImageRegistry::Shared() {
    static ImageRegistry registry;
    return registry;
}

void ImageRegistry::Set(const std::string& name, std::shared_ptr<Image> image) {
    _makers.erase(name);
    _images[name] = std::move(image);
}

void ImageRegistry::SetMaker(const std::string& name, Maker maker) {
    _images.erase(name);
    _makers[name] = std::move(maker);
}

std::shared_ptr<Image> ImageRegistry::Find(const std::string& name) {
    if (auto it = _images.find(name); it != _images.end()) return it->second;
    auto made = _makers.find(name);
    if (made == _makers.end()) return nullptr;
    // The maker leaves the table before it runs, so a maker that looks up another picture (an alias)
    // cannot invalidate it, and one that fails is not run again at every frame.
    const Maker maker = std::move(made->second);
    _makers.erase(made);
    std::shared_ptr<Image> image = maker ? maker() : nullptr;
    _images[name] = image;
    return image;
}

bool ImageRegistry::Has(const std::string& name) const {
    if (_makers.count(name)) return true;
    const auto it = _images.find(name);
    return it != _images.end() && it->second;
}

std::vector<std::string> ImageRegistry::Names() const {
    std::vector<std::string> names;
    names.reserve(_images.size() + _makers.size());
    for (const auto& [name, image] : _images)
        if (image) names.push_back(name);
    for (const auto& [name, maker] : _makers) names.push_back(name);
    return names;
}

}  // namespace Engine
