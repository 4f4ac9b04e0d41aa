// The kinds of asset content is made of, as the game receives them from the asset system:
//   TextAsset          a text (built in: resources/<address>.json; remote: a "text" bundle)
//   Sprite, Texture    a picture, registered with the image registry under its address so UI images
//                      and sprite renderers name it (built in: the game's generated art; remote: PNG)
//   AnimatorController named clips of tweens (assets/Animator.h)
// Object templates and scenes are the engine's own (Engine::Template, Engine::Scene).
#pragma once

#include "engine/Ease.h"
#include "engine/Math.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Morrow::Addressables {

struct TextAsset {
    std::string Name;
    std::string Text;
};

struct Sprite {
    std::string Name;  // the image registry's name of the picture
    int Width = 0, Height = 0;
};

struct Texture {
    std::string Name;
    int Width = 0, Height = 0;
};

// One step of a clip: the transform's local position, rotation (Euler degrees) or scale goes to `To`.
struct AnimationStep {
    enum class Property { Position, Rotation, Scale };
    Property Target = Property::Position;
    Engine::Vector3 To{0.f};
    float Duration = 0.5f;
    Engine::Ease Curve = Engine::Ease::OutQuad;
};

struct AnimationClip {
    std::string Name;
    std::vector<AnimationStep> Steps;  // played one after another
    int Loops = 1;                     // -1: for ever
    bool Yoyo = false;
};

struct AnimatorController {
    std::string Name;
    std::vector<AnimationClip> Clips;
    const AnimationClip* Find(std::string_view clip) const;
    // {"clips": [{"name", "loops", "yoyo", "steps": [{"property": "position|rotation|scale", "to": [x,y,z],
    // "duration", "ease"}]}]}; nullopt with `error` naming the member.
    static std::optional<AnimatorController> Parse(const std::string& name, std::string_view text, const std::string& file,
                                                   std::string& error);
};

std::optional<Engine::Ease> EaseByName(std::string_view name);

}  // namespace Morrow::Addressables
