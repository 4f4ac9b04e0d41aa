/*
 * Folds the raw bytes of all that a frame would show into one running 64-bit hash, and compares
 * the results of successive frames to decide on drawing and waiting. A signature is built fresh
 * for a frame: the constructor seeds it with the size, then the Add calls extend it, so they must
 * come in the same order each frame or equal pictures get different values. Motion that the hash
 * cannot express travels beside it as a flag. Decide stores the outcome that IdleWait then reads,
 * so it has to run first.
 */
#include "engine/Render/FramePacer.h"

#include "engine/Render/Camera.h"
#include "engine/Render/MeshRenderer.h"
#include "engine/Render/ParticleSystem.h"
#include "engine/Render/SpriteRenderer.h"
#include "engine/Transform.h"
#include "engine/Tween.h"
#include "engine/World.h"

#include <algorithm>
#include <cstring>

namespace Engine {

namespace {
constexpr std::uint64_t kFnvOffset = 1469598103934665603ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;
}  // namespace

FrameSignature::FrameSignature(int width, int height) : _hash(kFnvOffset) {
    MixValue(width);
    MixValue(height);
}

// Each byte is xored in before the multiply, so the result depends on byte order as well as
// content. Values are hashed as they lie in memory: a type with padding would bring in stray bytes
// and make equal values differ.
void FrameSignature::Mix(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint64_t h = _hash;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        h *= kFnvPrime;
    }
    _hash = h;
}

void FrameSignature::MixString(const std::string& s) {
    // The length goes first to mark where the text ends: "ab" then "c" would otherwise feed the
    // same bytes as "a" then "bc".
    MixValue(s.size());
    Mix(s.data(), s.size());
}

void FrameSignature::AddWorld(const World& world, const Camera& camera) {
    // A tag per kind of thing keeps a mesh and a sprite of the same numbers apart.
    MixValue('C');
    const glm::mat4 viewProj = camera.ProjectionMatrix() * camera.ViewMatrix();
    MixValue(viewProj);
    MixValue(camera.BackgroundColor);
    // Walk order is part of the hash, so reordered components count as a change even if the
    // picture is the same.
    for (const Component* c : world.FindObjectsOfType<Component>()) {
        if (!c->Enabled()) continue;
        if (const auto* mr = dynamic_cast<const MeshRenderer*>(c)) {
            MixValue('M');
            MixString(mr->Mesh);
            MixValue(mr->GetTransform().LocalToWorldMatrix());
            MixValue(mr->MeshOffset);
            MixValue(mr->MeshScale);
            MixValue(mr->CastShadow);
            if (const Material* mat = mr->SharedMaterial.get()) {
                MixValue(mat->Color);
                MixValue(mat->Gloss);
                MixValue(mat->Unlit);
            }
        } else if (const auto* sr = dynamic_cast<const SpriteRenderer*>(c)) {
            MixValue('S');
            MixString(sr->Sprite);
            MixValue(sr->GetTransform().LocalToWorldMatrix());
            MixValue(sr->Color);
            MixValue(sr->SortingOrder);
            MixValue(sr->Size);
            MixValue(sr->FlipX);
        } else if (const auto* ps = dynamic_cast<const ParticleSystem*>(c)) {
            // Nothing is mixed in here; the flag alone makes Decide draw.
            if (ps->IsPlaying()) _animating = true;
        }
    }
}

void FrameSignature::AddList(const DrawList2D& list) {
    MixValue('L');
    ImageRegistry& images = ImageRegistry::Shared();
    const std::string* lastName = nullptr;
    for (const DrawQuad& q : list.Quads()) {
        MixValue(q.Screen.X);
        MixValue(q.Screen.Y);
        MixValue(q.Screen.Width);
        MixValue(q.Screen.Height);
        MixValue(q.Uv);
        MixValue(q.Color);
        MixValue(q.CornerRadius);
        MixValue(q.Clip.X);
        MixValue(q.Clip.Y);
        MixValue(q.Clip.Width);
        MixValue(q.Clip.Height);
        if (q.Image.empty()) continue;
        // The glyphs of a text come in a row with the same picture: its name and version once.
        if (lastName && *lastName == q.Image) continue;
        lastName = &q.Image;
        MixString(q.Image);
        // Only pictures already drawn: looking one up here would draw it before it is shown.
        const auto& drawn = images.All();
        const auto it = drawn.find(q.Image);
        // A picture not drawn yet, or held as nullptr, counts as version 0.
        const std::uint32_t version = it != drawn.end() && it->second ? it->second->Version : 0u;
        MixValue(version);
    }
}

// Sticky: a later false cannot clear what an earlier call or a playing system set.
void FrameSignature::AddAnimating(bool animating) { _animating = _animating || animating; }

bool FramePacer::Decide(const FrameSignature& signature, bool force) {
    const bool changed = !_hasSignature || signature.Value() != _signature;
    _lastDrawn = force || changed || signature.Animating();
    _signature = signature.Value();
    _hasSignature = true;
    if (_lastDrawn) {
        ++_drawn;
    } else {
        ++_skipped;
    }
    // Something moves while it animates, even when two of its frames happen to match.
    _unchanged = changed || signature.Animating() ? 0 : _unchanged + 1;
    return _lastDrawn;
}

double FramePacer::IdleWait(World& world, double framePeriod) const {
    if (_lastDrawn || _unchanged < SettleFrames) return framePeriod;
    // A running tween (a timer among them) is given every frame.
    if (world.Tweens().RunningCount(!world.Resting()) > 0) return framePeriod;
    double wait = LongestWait;
    if (const std::optional<double> delay = world.Tasks().SecondsToNextDelay(world.Clock().TimeScale))
        wait = std::min(wait, *delay);
    // The frame period is the floor. With a period of 0.016, a delay of 0.1 gives 0.1, one of
    // 0.005 gives 0.016, and no delay gives 0.25.
    return std::max(wait, framePeriod);
}

}  // namespace Engine
