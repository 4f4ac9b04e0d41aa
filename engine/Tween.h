// Tweens: a property of an object (position, rotation, scale, a sprite's alpha, any float) moving from
// its value at the start to a target over a duration along an easing curve, advanced by the frame loop.
//
//   Tween       a small copyable handle: fluent settings, Kill, state queries, AwaitCompletion. A default
//               handle refers to nothing and every call on it is a no-op. Handles may outlive the world.
//   Sequence    a handle to a timeline of tweens and callbacks (Append, Join, Insert, intervals), which
//               loops and delays like a single tween. The tweens put in it belong to it: they are not
//               advanced on their own, and Kill, SetLoops, SetDelay and SetUpdate on their handles
//               are ignored (the sequence decides).
//   Tweens::    the factories (Move, Rotate, Scale, shakes, Float and To for sprite fades and any other
//               float, NewSequence). Transform tweens join the world of their object; the others
//               join World::Current().
//   TweenManager  owned by the World, advanced in the tween phase of every frame.
//
// Behaviour the game relies on:
// - A tween starts in the tween phase of the frame in which it is created (advanced by that frame's
//   delta) unless it was created during the tween phase, then it starts the next frame. Its start value
//   is read when it actually starts, after its delay; its shake directions are drawn at the same moment,
//   from Random::Shared(). Settings (delay, loops) must be given before it starts; ease and callbacks
//   may change at any time.
// - Scaled game time unless SetUpdate(true). The default ease is OutQuad (Linear for sequences).
// - Loops: -1 loops forever; Yoyo plays every second loop backwards, so an even count ends at the start
//   value and an odd count at the target; the delay comes once, before the first loop. Loops passed
//   within a single frame are skipped. Inside a sequence an endless tween plays once.
// - The end is exact: the last frame writes the target itself (or, for a shake, the start value).
// - Kill() stops where the tween is, without OnComplete; Kill(true) jumps to the end (for an endless
//   tween, the end of a forward pass) and calls OnComplete. AwaitCompletion resumes on either.
// - A tween whose object (the transform's game object, or SetTarget) is destroyed is killed silently:
//   no callback runs and the object is never touched. In a sequence, a destroyed child kills the sequence.
// - Tweens may be created, killed or completed from any callback, including their own: the manager
//   walks its list by index over the length it had at the start and removes dead tweens afterwards.
// - Sequence callbacks fire when the timeline plays through them forwards (again on each forward pass).
// - No allocation per frame for running tweens: only creating or starting one allocates.
// Depends on Math, Ease, Object and Task; Tween.cpp also uses World, GameObject and Random.
#pragma once

#include "engine/Ease.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Task.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Transform;
class TweenCore;  // the state of one tween; private to Tween.cpp

enum class LoopType { Restart, Yoyo };

class Tween {
public:
    Tween() = default;
    // Made by the factories.
    explicit Tween(std::shared_ptr<TweenCore> core) : _core(std::move(core)) {}

    Tween& SetEase(Ease ease);
    Tween& SetDelay(float seconds);
    // count -1 loops forever; 0 counts as 1.
    Tween& SetLoops(int count, LoopType type = LoopType::Restart);
    // true: advance on unscaled (real) time, ignoring the time scale.
    Tween& SetUpdate(bool unscaled);
    // An endless decoration (breathing, a shimmer): it stands still while the world rests.
    Tween& SetAmbient(bool ambient = true);
    // A name for TweenManager::Kill(id).
    Tween& SetId(std::string id);
    // Ties the tween to an object: it dies silently when that object is destroyed.
    Tween& SetTarget(Ref<Object> target);
    Tween& OnComplete(std::function<void()> callback);
    // After every advance, once the new value has been written.
    Tween& OnUpdate(std::function<void()> callback);

    // Stops the tween; with complete, first moves it to its end and calls OnComplete.
    void Kill(bool complete = false);
    void Pause();
    void Play();

    // Not yet completed or killed.
    bool IsActive() const;
    // Active and not paused (a tween waiting out its delay is playing).
    bool IsPlaying() const;
    // Reached its end (by playing or by Kill(true)).
    bool IsComplete() const;
    // Seconds played, loops included, delay excluded.
    float Elapsed() const;
    // Seconds of one loop; with includeLoops, of all loops (infinity for an endless tween).
    float Duration(bool includeLoops = false) const;

    // Resumes the awaiting task once the tween is no longer active (completed or killed), checked once
    // per update phase; at once when it is already over.
    Task<> AwaitCompletion(CancellationToken token = {}) const;

    bool operator==(const Tween& other) const { return _core == other._core; }

protected:
    friend class Sequence;
    std::shared_ptr<TweenCore> _core;
};

class Sequence : public Tween {
public:
    Sequence() = default;
    explicit Sequence(std::shared_ptr<TweenCore> core) : Tween(std::move(core)) {}

    // Each of these is refused (with an error in the log) once the sequence plays, or for a tween that
    // already started, is already in a sequence or is this sequence.
    // At the end of the timeline.
    Sequence& Append(const Tween& tween);
    // At the start of the tween appended, joined or inserted last.
    Sequence& Join(const Tween& tween);
    // At a time from the start of the timeline.
    Sequence& Insert(float atTime, const Tween& tween);
    // Extends the timeline by a pause.
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(float atTime, std::function<void()> callback);
};

namespace Tweens {

// World position.
Tween Move(Transform& transform, const Vector3& to, float duration);
Tween LocalMove(Transform& transform, const Vector3& to, float duration);
// World rotation to Euler angles in degrees, the shortest way.
Tween Rotate(Transform& transform, const Vector3& toEulerDegrees, float duration);
Tween RotateQuaternion(Transform& transform, const Quaternion& to, float duration);
// Local rotation to Euler angles in degrees, the shortest way.
Tween LocalRotate(Transform& transform, const Vector3& toEulerDegrees, float duration);
// Local scale.
Tween Scale(Transform& transform, const Vector3& to, float duration);
Tween Scale(Transform& transform, float to, float duration);

// Shakes around the start value: max(2, round(vibrato × duration)) swings, the first in a random
// direction, each later one roughly opposite the one before, turned by up to `randomness` degrees
// (0..180) within the axes whose strength is not zero. With fadeOut the swings shrink linearly to
// zero; the shake always ends exactly on its start value. The ease applies to the progress along the
// swings (overshooting curves are clamped).
// Degrees about the object's local x, y and z, on top of the start local rotation.
Tween ShakeRotation(Transform& transform, float duration, const Vector3& strength, int vibrato = 10,
                    float randomness = 90.f, bool fadeOut = true);
// Local scale; a float strength shakes all three axes.
Tween ShakeScale(Transform& transform, float duration, const Vector3& strength, int vibrato = 10,
                 float randomness = 90.f, bool fadeOut = true);
Tween ShakeScale(Transform& transform, float duration, float strength, int vibrato = 10, float randomness = 90.f,
                 bool fadeOut = true);
// Local position.
Tween ShakePosition(Transform& transform, float duration, const Vector3& strength, int vibrato = 10,
                    float randomness = 90.f, bool fadeOut = true);
Tween ShakePosition(Transform& transform, float duration, float strength, int vibrato = 10,
                    float randomness = 90.f, bool fadeOut = true);

// Any float: the setter receives the value from `from` to `to`. With a target, the tween dies silently
// when the target is destroyed, before the setter could reach it.
Tween Float(Ref<Object> target, float from, float to, float duration, std::function<void(float)> setter);
Tween Float(float from, float to, float duration, std::function<void(float)> setter);
// Any float whose start value is read by `getter` when the tween starts. A sprite fade is
//   Tweens::To(sprite, [s = sprite] { return s->Color.w; }, [s = sprite](float a) { s->SetAlpha(a); }, 0.f, 1.f)
// with `sprite` a SpriteRenderer*: tied to the renderer, the getter and setter never outlive it.
Tween To(Ref<Object> target, std::function<float()> getter, std::function<void(float)> setter, float to,
         float duration);
Sequence NewSequence();

}  // namespace Tweens

// Every tween of a world. Owned by the World; Update runs in the tween phase of each frame.
class TweenManager {
public:
    TweenManager();
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // `resting`: the ambient tweens stand still this frame.
    void Update(float deltaTime, float unscaledDeltaTime, bool resting = false);
    // Kills every tween without completing it (the world calls this when it shuts down).
    void KillAll();
    // Kills the tweens with this id; returns how many.
    int Kill(std::string_view id, bool complete = false);
    // Kills the tweens that animate or are tied to this object (sequences holding one included).
    int KillTarget(const Object& target, bool complete = false);
    // Tweens alive outside sequences.
    size_t ActiveCount() const;
    // Of those, the ones not paused, the ambient ones counted or not.
    size_t RunningCount(bool countAmbient) const;

    // Used by the factories.
    void Register(std::shared_ptr<TweenCore> core);

private:
    int KillMatching(const std::function<bool(const TweenCore&)>& match, bool complete);
    void Compact();

    std::vector<std::shared_ptr<TweenCore>> _tweens;
    std::vector<std::shared_ptr<TweenCore>> _graveyard;  // dead tweens are freed here, after the walk
    int _walkDepth = 0;
    bool _dirty = false;
};

}  // namespace Engine
