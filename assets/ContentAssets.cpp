/*
 * Turns the JSON text of an animation controller into checked clips, and looks up clips and easing
 * curves by name. Parse walks the clips, then their steps, then each step's members, and gives up
 * at the first bad one, so a caller gets either a controller or nullopt with the error set. Type
 * tests stand before the reads because the JSON library throws when a value is read as the wrong
 * type.
 */
#include "assets/ContentAssets.h"

#include "engine/JsonFile.h"

#include <cmath>
#include <utility>

namespace Morrow::Addressables {

// Names are compared exactly and the first match wins. Parse does not refuse two clips of one
// name, so the later one would not be found. The result points into Clips and holds only while
// that vector is unchanged.
const AnimationClip* AnimatorController::Find(std::string_view clip) const {
    for (const auto& c : Clips)
        if (c.Name == clip) return &c;
    return nullptr;
}

// Matching is case-sensitive: "outquad" gives nullopt, which Parse reports as a bad ease.
std::optional<Engine::Ease> EaseByName(std::string_view name) {
    using E = Engine::Ease;
    static const std::pair<std::string_view, E> names[] = {
        {"Linear", E::Linear},     {"InSine", E::InSine},       {"OutSine", E::OutSine}, {"InOutSine", E::InOutSine},
        {"InQuad", E::InQuad},     {"OutQuad", E::OutQuad},     {"InOutQuad", E::InOutQuad},
        {"InCubic", E::InCubic},   {"OutCubic", E::OutCubic},   {"InOutCubic", E::InOutCubic}};
    for (const auto& [n, e] : names)
        if (n == name) return e;
    return std::nullopt;
}

std::optional<AnimatorController> AnimatorController::Parse(const std::string& name, std::string_view text,
                                                            const std::string& file, std::string& error) {
    const Engine::JsonFile parsed = Engine::ParseJson(text, file);
    if (!parsed) {
        error = parsed.Text();
        return std::nullopt;
    }
    const auto& j = *parsed.Value;
    // Sets the message and yields nullopt, so a check can leave Parse in one statement. A bad
    // target in the third step of the first clip is reported at clips[0].steps[2].to.
    auto fail = [&](const std::string& where, const std::string& why) {
        error = file + ": " + where + ": " + why;
        return std::nullopt;
    };
    if (!j.is_object() || !j.contains("clips") || !j["clips"].is_array()) return fail("clips", "expected an array");
    AnimatorController c;
    c.Name = name;
    const auto& clips = j["clips"];
    // Reading ends after 64 clips without an error, whereas more than 64 steps in a clip fail the
    // parse.
    for (size_t i = 0; i < clips.size() && i < 64; ++i) {
        const auto& cj = clips[i];
        const std::string at = "clips[" + std::to_string(i) + "]";
        if (!cj.is_object() || !cj.contains("name") || !cj["name"].is_string()) return fail(at + ".name", "expected a text");
        AnimationClip clip;
        clip.Name = cj["name"].get<std::string>();
        // Optional members keep the struct's defaults when absent: one loop and no yoyo here, 0.5
        // seconds and OutQuad for a step.
        if (cj.contains("loops")) {
            if (!cj["loops"].is_number_integer() || cj["loops"].get<int>() < -1 || cj["loops"].get<int>() > 10000)
                return fail(at + ".loops", "expected -1 (for ever) or a count up to 10000");
            clip.Loops = cj["loops"].get<int>();
        }
        if (cj.contains("yoyo")) {
            if (!cj["yoyo"].is_boolean()) return fail(at + ".yoyo", "expected true or false");
            clip.Yoyo = cj["yoyo"].get<bool>();
        }
        if (!cj.contains("steps") || !cj["steps"].is_array() || cj["steps"].empty() || cj["steps"].size() > 64)
            return fail(at + ".steps", "expected 1 to 64 steps");
        for (size_t k = 0; k < cj["steps"].size(); ++k) {
            const auto& sj = cj["steps"][k];
            const std::string sat = at + ".steps[" + std::to_string(k) + "]";
            if (!sj.is_object()) return fail(sat, "expected an object");
            AnimationStep step;
            const auto prop = sj.find("property");
            // A missing property and one that is not a text both become empty, match none of the
            // three names and end in the same error.
            const std::string property = prop != sj.end() && prop->is_string() ? prop->get<std::string>() : std::string();
            if (property == "position") step.Target = AnimationStep::Property::Position;
            else if (property == "rotation") step.Target = AnimationStep::Property::Rotation;
            else if (property == "scale") step.Target = AnimationStep::Property::Scale;
            else return fail(sat + ".property", "expected position, rotation or scale");
            const auto to = sj.find("to");
            if (to == sj.end() || !to->is_array() || to->size() != 3) return fail(sat + ".to", "expected [x, y, z]");
            for (int a = 0; a < 3; ++a) {
                // The bound applies to each number whatever the property, so a rotation of 10000
                // degrees passes and 10000.5 fails.
                if (!(*to)[a].is_number() || !std::isfinite((*to)[a].get<double>()) || std::abs((*to)[a].get<double>()) > 10000.0)
                    return fail(sat + ".to", "expected numbers within 10000");
                step.To[a] = (*to)[a].get<float>();
            }
            if (sj.contains("duration")) {
                if (!sj["duration"].is_number() || sj["duration"].get<double>() < 0.0 || sj["duration"].get<double>() > 600.0)
                    return fail(sat + ".duration", "expected seconds from 0 to 600");
                step.Duration = sj["duration"].get<float>();
            }
            if (sj.contains("ease")) {
                const auto e = sj["ease"].is_string() ? EaseByName(sj["ease"].get<std::string>()) : std::nullopt;
                if (!e) return fail(sat + ".ease", "expected an ease name such as OutQuad");
                step.Curve = *e;
            }
            clip.Steps.push_back(step);
        }
        c.Clips.push_back(std::move(clip));
    }
    return c;
}

}  // namespace Morrow::Addressables
