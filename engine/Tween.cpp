#include "engine/Tween.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace Engine {

namespace {

// Callbacks are shared so that running one keeps it alive even when it replaces itself or the tween
// is released (and its callbacks dropped) from inside it.
using Callback = std::shared_ptr<const std::function<void()>>;
using Setter = std::shared_ptr<const std::function<void(float)>>;
using Getter = std::shared_ptr<const std::function<float()>>;

template <class F>
std::shared_ptr<const F> Share(F f) {
    return f ? std::make_shared<const F>(std::move(f)) : nullptr;
}

void Invoke(const Callback& callback) {
    if (!callback) return;
    const Callback keep = callback;
    (*keep)();
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kEndSlack = 1e-6;

}  // namespace

// ------------------------------------------------------------------ core

// One tween's settings and state. Its state is a function of the elapsed time (delay included), so a
// sequence can put a child tween at any time of its own timeline, forwards or backwards.
class TweenCore {
public:
    TweenCore() = default;
    TweenCore(const TweenCore&) = delete;
    TweenCore& operator=(const TweenCore&) = delete;
    virtual ~TweenCore() = default;

    // ---- settings
    double Duration = 0.0;
    double Delay = 0.0;
    int Loops = 1;
    LoopType Loop = LoopType::Restart;
    Ease EaseType = Ease::OutQuad;
    bool Unscaled = false;
    bool Ambient = false;
    std::string Id;
    std::shared_ptr<LifeToken> Subject;  // the object whose state the tween writes
    std::shared_ptr<LifeToken> Link;     // SetTarget
    Callback CompleteCallback, UpdateCallback;

    // ---- state
    double Elapsed = 0.0;
    double Position = 0.0;  // time within the current loop, counted forwards (a yoyo pass runs it down)
    long LoopIndex = 0;
    bool Started = false;
    bool Alive = true;
    bool Completed = false;
    bool Completing = false;
    bool Paused = false;
    bool Nested = false;

    bool TargetsAlive() const { return (!Subject || !Subject->Destroyed) && (!Link || !Link->Destroyed); }
    bool IsInfinite() const { return Loops < 0 && !Nested; }
    int LoopCount() const { return Loops < 0 ? 1 : std::max(Loops, 1); }
    double PlayLength() const { return IsInfinite() ? kInfinity : Duration * LoopCount(); }
    double Span() const { return Delay + PlayLength(); }

    void Advance(double dt) {
        if (!SetElapsed(Elapsed + dt)) Kill();
    }

    // Shows the tween as it is `elapsed` seconds after it was started (delay included). Returns false
    // when a target is gone; nothing has been touched then and the caller kills the tween.
    bool SetElapsed(double elapsed);

    // Kill(true): the end of the last loop, or of a forward pass for an endless tween.
    void Complete();

    virtual void Kill() { Alive = false; }
    // Drops every callback once the tween is over, so one that holds the tween's own handle frees it.
    virtual void Release() {
        CompleteCallback.reset();
        UpdateCallback.reset();
    }
    virtual bool Targets(const LifeToken* token) const {
        return token && (Subject.get() == token || Link.get() == token);
    }

protected:
    // Reads the start values; called once, when the delay is over.
    virtual void Begin() {}
    // Writes the state at `position` (0..Duration of one loop). False when a target is gone.
    virtual bool Show(double position) = 0;

    float Progress(double position) const {
        return Duration > 0.0 ? EaseValue(EaseType, static_cast<float>(position / Duration)) : 1.f;
    }

private:
    bool MoveTo(double position) {
        Position = position;
        return Show(position);
    }
    double StartOf(long loop) const { return (Loop == LoopType::Yoyo && (loop & 1)) ? Duration : 0.0; }
    double EndOf(long loop) const { return Duration - StartOf(loop); }
};

bool TweenCore::SetElapsed(double elapsed) {
    if (!TargetsAlive()) return false;
    const double previous = Elapsed;
    Elapsed = elapsed;
    if (!Started) {
        if (elapsed < Delay) return true;
        Started = true;
        Begin();
        if (!TargetsAlive()) return false;
    }

    const double played = std::max(0.0, elapsed - Delay);
    long loop = 0;
    double position = 0.0;
    bool finished = false;
    // A microsecond of slack: frame deltas summed in floating point may fall a hair short of the end,
    // which would otherwise finish the tween a whole frame late.
    if (Duration <= 0.0 || played >= PlayLength() - kEndSlack) {
        loop = IsInfinite() ? 0 : LoopCount() - 1;
        position = EndOf(loop);
        finished = true;
        Elapsed = std::min(elapsed, Span());
    } else {
        loop = static_cast<long>(std::floor(played / Duration));
        position = played - static_cast<double>(loop) * Duration;
        if (Loop == LoopType::Yoyo && (loop & 1)) position = Duration - position;
    }

    if (loop != LoopIndex) {
        // Through the end of the current loop and the start of the new one, so that a sequence walks
        // its children in timeline order and fires the callbacks it passes.
        const bool forward = elapsed >= previous;
        if (!MoveTo(forward ? EndOf(LoopIndex) : StartOf(LoopIndex))) return false;
        if (!Alive) return true;
        LoopIndex = loop;
        if (!MoveTo(forward ? StartOf(loop) : EndOf(loop))) return false;
        if (!Alive) return true;
    }
    if (!MoveTo(position)) return false;
    if (!Alive) return true;

    Invoke(UpdateCallback);
    if (!Alive) return true;
    if (!finished) {
        Completed = false;  // a sequence may rewind a child it had finished
    } else if (!Completed) {
        Completed = true;
        if (!Nested) Alive = false;
        Invoke(CompleteCallback);
    }
    return true;
}

void TweenCore::Complete() {
    if (!Alive || Nested || Completing) return;
    Completing = true;  // a callback run on the way may ask again
    if (!IsInfinite()) {
        if (!SetElapsed(Span())) Kill();
        return;
    }
    if (!TargetsAlive()) {
        Kill();
        return;
    }
    if (!Started) {
        Started = true;
        Begin();
    }
    if (!MoveTo(Duration)) {
        Kill();
        return;
    }
    if (!Alive) return;
    Completed = true;
    Alive = false;
    Invoke(CompleteCallback);
}

namespace {

// ------------------------------------------------------------------ transform tweens

enum class VectorProperty { Position, LocalPosition, LocalScale };

Vector3 Read(const Transform& t, VectorProperty p) {
    switch (p) {
        case VectorProperty::Position: return t.Position();
        case VectorProperty::LocalPosition: return t.LocalPosition();
        case VectorProperty::LocalScale: return t.LocalScale();
    }
    return Vec3::Zero;
}

void Write(Transform& t, VectorProperty p, const Vector3& v) {
    switch (p) {
        case VectorProperty::Position: t.SetPosition(v); break;
        case VectorProperty::LocalPosition: t.SetLocalPosition(v); break;
        case VectorProperty::LocalScale: t.SetLocalScale(v); break;
    }
}

// The two-product form lands exactly on each end (a + (b - a) * 1 may not equal b).
Vector3 Mix(const Vector3& a, const Vector3& b, float p) { return a * (1.f - p) + b * p; }
float Mix(float a, float b, float p) { return a * (1.f - p) + b * p; }

class TransformTween : public TweenCore {
protected:
    explicit TransformTween(Transform& transform) : _transform(&transform) {
        Subject = transform.GetGameObject().Life();
    }
    // Only dereferenced after TargetsAlive() said the game object still exists.
    Transform* _transform;
};

class VectorTween final : public TransformTween {
public:
    VectorTween(Transform& transform, VectorProperty property, const Vector3& to)
        : TransformTween(transform), _property(property), _to(to) {}

protected:
    void Begin() override { _from = Read(*_transform, _property); }
    bool Show(double position) override {
        Write(*_transform, _property, Mix(_from, _to, Progress(position)));
        return true;
    }

private:
    VectorProperty _property;
    Vector3 _from{0.f};
    Vector3 _to;
};

class RotationTween final : public TransformTween {
public:
    RotationTween(Transform& transform, bool local, const Quaternion& to)
        : TransformTween(transform), _local(local), _to(to) {}

protected:
    void Begin() override { _from = _local ? _transform->LocalRotation() : _transform->Rotation(); }
    bool Show(double position) override {
        const float p = Progress(position);
        Quaternion q = _to;
        if (p <= 0.f) {
            q = _from;
        } else if (p != 1.f) {
            // Unclamped, so that overshooting eases overshoot the angle too; the shorter way round.
            const Quaternion to = glm::dot(_from, _to) < 0.f ? -_to : _to;
            q = glm::normalize(glm::slerp(_from, to, p));
        }
        if (_local) {
            _transform->SetLocalRotation(q);
        } else {
            _transform->SetRotation(q);
        }
        return true;
    }

private:
    bool _local;
    Quaternion _from{1.f, 0.f, 0.f, 0.f};
    Quaternion _to;
};

// ------------------------------------------------------------------ shakes

enum class ShakeProperty { LocalRotation, LocalScale, LocalPosition };

struct ShakeSettings {
    Vector3 Strength{0.f};
    int Vibrato = 10;
    float Randomness = 90.f;
    bool FadeOut = true;
};

// A unit direction within the axes marked in `axes` (1 or 0 per axis), uniform over their sphere.
Vector3 RandomDirection(Random& random, const Vector3& axes) {
    for (int attempt = 0; attempt < 64; ++attempt) {
        const Vector3 v{axes.x * random.Range(-1.f, 1.f), axes.y * random.Range(-1.f, 1.f),
                        axes.z * random.Range(-1.f, 1.f)};
        const float lengthSquared = glm::dot(v, v);
        if (lengthSquared > 1e-4f && lengthSquared <= 1.f) return v / std::sqrt(lengthSquared);
    }
    return glm::normalize(axes);
}

// `base` turned by a random angle of up to maxDegrees towards a random perpendicular direction within
// the shaking axes. With one shaking axis there is no such direction: the swing simply reverses.
Vector3 Deviate(Random& random, const Vector3& base, const Vector3& axes, int axisCount, float maxDegrees) {
    if (axisCount < 2 || maxDegrees <= 0.f) return base;
    const float angle = random.Range(0.f, maxDegrees) * Deg2Rad;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const Vector3 w = RandomDirection(random, axes);
        const Vector3 perpendicular = w - glm::dot(w, base) * base;
        const float length = glm::length(perpendicular);
        if (length > 1e-3f) return std::cos(angle) * base + std::sin(angle) * (perpendicular / length);
    }
    return base;
}

class ShakeTween final : public TransformTween {
public:
    ShakeTween(Transform& transform, ShakeProperty property, const ShakeSettings& settings)
        : TransformTween(transform), _property(property), _settings(settings) {}

protected:
    void Begin() override {
        switch (_property) {
            case ShakeProperty::LocalRotation: _startRotation = _transform->LocalRotation(); break;
            case ShakeProperty::LocalScale: _start = _transform->LocalScale(); break;
            case ShakeProperty::LocalPosition: _start = _transform->LocalPosition(); break;
        }
        BuildSwings();
    }

    bool Show(double position) override {
        const float p = std::clamp(Progress(position), 0.f, 1.f);
        const bool atRest = p <= 0.f || p >= 1.f;  // both ends are the start value itself
        const Vector3 offset = atRest ? Vec3::Zero : OffsetAt(p);
        switch (_property) {
            case ShakeProperty::LocalRotation:
                _transform->SetLocalRotation(atRest ? _startRotation : _startRotation * Math::Euler(offset));
                break;
            case ShakeProperty::LocalScale: _transform->SetLocalScale(_start + offset); break;
            case ShakeProperty::LocalPosition: _transform->SetLocalPosition(_start + offset); break;
        }
        return true;
    }

private:
    // Turning points of the shake: _points[0] and _points[n] are the start (zero offset), the n - 1
    // between are the swings.
    void BuildSwings() {
        const int n = std::max(2, Math::RoundToInt(static_cast<float>(_settings.Vibrato) * static_cast<float>(Duration)));
        _points.assign(static_cast<size_t>(n) + 1, Vec3::Zero);
        const Vector3& s = _settings.Strength;
        const Vector3 axes{s.x != 0.f ? 1.f : 0.f, s.y != 0.f ? 1.f : 0.f, s.z != 0.f ? 1.f : 0.f};
        const int axisCount = static_cast<int>(axes.x + axes.y + axes.z);
        if (axisCount == 0) return;
        Random& random = Random::Shared();
        const float randomness = std::clamp(_settings.Randomness, 0.f, 180.f);
        Vector3 direction = RandomDirection(random, axes);
        for (int i = 1; i < n; ++i) {
            if (i > 1) direction = Deviate(random, -direction, axes, axisCount, randomness);
            const float fade = _settings.FadeOut ? 1.f - static_cast<float>(i - 1) / static_cast<float>(n - 1) : 1.f;
            _points[static_cast<size_t>(i)] = s * direction * fade;
        }
    }

    Vector3 OffsetAt(float p) const {
        const int segments = static_cast<int>(_points.size()) - 1;
        const float x = p * static_cast<float>(segments);
        const int i = std::min(static_cast<int>(x), segments - 1);
        const size_t k = static_cast<size_t>(i);
        return Mix(_points[k], _points[k + 1], x - static_cast<float>(i));
    }

    ShakeProperty _property;
    ShakeSettings _settings;
    Vector3 _start{0.f};
    Quaternion _startRotation{1.f, 0.f, 0.f, 0.f};
    std::vector<Vector3> _points;
};

// ------------------------------------------------------------------ float tweens

class FloatTween final : public TweenCore {
public:
    FloatTween(Ref<Object> target, float from, float to, Getter getter, Setter setter)
        : _from(from), _to(to), _getter(std::move(getter)), _setter(std::move(setter)) {
        Link = target.Token();
    }

    void Release() override {
        TweenCore::Release();
        _getter.reset();
        _setter.reset();
    }

protected:
    void Begin() override {
        if (const Getter keep = _getter) _from = (*keep)();
    }
    bool Show(double position) override {
        // The setter is game code: a previous call may have destroyed the target.
        if (!TargetsAlive()) return false;
        if (const Setter keep = _setter) (*keep)(Mix(_from, _to, Progress(position)));
        return true;
    }

private:
    float _from;
    float _to;
    Getter _getter;
    Setter _setter;
};

}  // namespace

// ------------------------------------------------------------------ sequences

class SequenceCore final : public TweenCore {
public:
    SequenceCore() { EaseType = Ease::Linear; }

    // Start time of the tween appended, joined or inserted last (where Join puts the next one).
    double LastStart = 0.0;

    bool Add(const std::shared_ptr<TweenCore>& child, double at) {
        if (!CanChange()) return false;
        if (!child || child.get() == this || child->Nested || child->Started || child->Elapsed > 0.0 || !child->Alive) {
            Log::Error("Sequence: only a tween that has not started and is in no sequence can be added");
            return false;
        }
        child->Nested = true;
        at = std::max(0.0, at);
        Item item;
        item.Child = child;
        item.Start = at;
        item.End = at + child->Span();
        Duration = std::max(Duration, item.End);
        _items.push_back(std::move(item));
        LastStart = at;
        return true;
    }

    void AddCallback(Callback callback, double at) {
        if (!CanChange() || !callback) return;
        at = std::max(0.0, at);
        Item item;
        item.Call = std::move(callback);
        item.Start = item.End = at;
        Duration = std::max(Duration, at);
        _items.push_back(std::move(item));
    }

    void AddInterval(double seconds) {
        if (CanChange()) Duration += std::max(0.0, seconds);
    }

    void Kill() override {
        TweenCore::Kill();
        for (Item& item : _items)
            if (item.Child) item.Child->Kill();
    }

    void Release() override {
        // The items stay: the sequence may be in the middle of a walk over them.
        TweenCore::Release();
        for (Item& item : _items) {
            if (item.Child) item.Child->Release();
            item.Call.reset();
        }
    }

    bool Targets(const LifeToken* token) const override {
        if (TweenCore::Targets(token)) return true;
        return std::any_of(_items.begin(), _items.end(),
                           [token](const Item& item) { return item.Child && item.Child->Targets(token); });
    }

protected:
    void Begin() override {
        // Forwards in order of start; backwards in reverse order of end, so that of two children
        // animating the same property the later one gives way first when the timeline runs back.
        _forward.resize(_items.size());
        std::iota(_forward.begin(), _forward.end(), size_t{0});
        _backward = _forward;
        std::stable_sort(_forward.begin(), _forward.end(),
                         [this](size_t a, size_t b) { return _items[a].Start < _items[b].Start; });
        std::sort(_backward.begin(), _backward.end(), [this](size_t a, size_t b) {
            return _items[a].End != _items[b].End ? _items[a].End > _items[b].End : a > b;
        });
    }

    bool Show(double position) override {
        const double from = _time;
        const double to = TimelineAt(position);
        _time = to;
        if (to >= from) {
            for (const size_t index : _forward) {
                Item& item = _items[index];
                if (item.Call) {
                    if (item.Fired || to < item.Start) continue;
                    item.Fired = true;
                    Invoke(item.Call);
                    if (!Alive) return true;
                    continue;
                }
                if (to < item.Start && !item.Child->Started) continue;
                if (!ShowChild(item, to)) return false;
                if (!Alive) return true;
            }
        } else {
            for (const size_t index : _backward) {
                Item& item = _items[index];
                if (item.Call) {
                    if (item.Start >= to) item.Fired = false;  // fires again on the next forward pass
                    continue;
                }
                if (!item.Child->Started) continue;
                if (!ShowChild(item, to)) return false;
                if (!Alive) return true;
            }
        }
        return true;
    }

private:
    struct Item {
        std::shared_ptr<TweenCore> Child;  // or
        Callback Call;
        double Start = 0.0;
        double End = 0.0;
        bool Fired = false;
    };

    bool CanChange() const {
        if (!Started && Elapsed <= 0.0 && !Nested) return true;
        Log::Error("Sequence: a sequence cannot change once it has started or has been put in another one");
        return false;
    }

    double TimelineAt(double position) const {
        if (EaseType == Ease::Linear || Duration <= 0.0) return position;
        return Duration * static_cast<double>(EaseValue(EaseType, static_cast<float>(position / Duration)));
    }

    bool ShowChild(const Item& item, double time) {
        TweenCore& child = *item.Child;
        const double local = std::clamp(time - item.Start, 0.0, item.End - item.Start);
        if (child.Started && child.Elapsed == local) return true;
        return child.SetElapsed(local);
    }

    std::vector<Item> _items;
    std::vector<size_t> _forward, _backward;
    double _time = 0.0;  // where on the timeline the children were last shown
};

// ------------------------------------------------------------------ handles

Tween& Tween::SetEase(Ease ease) {
    if (_core) _core->EaseType = ease;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    if (_core && !_core->Started && !_core->Nested) _core->Delay = std::max(0.0, static_cast<double>(seconds));
    return *this;
}

Tween& Tween::SetLoops(int count, LoopType type) {
    if (_core && !_core->Started && !_core->Nested) {
        _core->Loops = count < 0 ? -1 : std::max(count, 1);
        _core->Loop = type;
    }
    return *this;
}

Tween& Tween::SetAmbient(bool ambient) {
    if (_core) _core->Ambient = ambient;
    return *this;
}

Tween& Tween::SetUpdate(bool unscaled) {
    if (_core) _core->Unscaled = unscaled;
    return *this;
}

Tween& Tween::SetId(std::string id) {
    if (_core) _core->Id = std::move(id);
    return *this;
}

Tween& Tween::SetTarget(Ref<Object> target) {
    if (_core) _core->Link = target.Token();
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    if (_core) _core->CompleteCallback = Share(std::move(callback));
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> callback) {
    if (_core) _core->UpdateCallback = Share(std::move(callback));
    return *this;
}

void Tween::Kill(bool complete) {
    if (!_core || _core->Nested) return;
    const std::shared_ptr<TweenCore> keep = _core;  // a callback may drop the last other handle
    if (complete) {
        keep->Complete();
    } else {
        keep->Kill();
    }
}

void Tween::Pause() {
    if (_core) _core->Paused = true;
}

void Tween::Play() {
    if (_core) _core->Paused = false;
}

bool Tween::IsActive() const { return _core && _core->Alive; }
bool Tween::IsPlaying() const { return IsActive() && !_core->Paused; }
bool Tween::IsComplete() const { return _core && _core->Completed; }

float Tween::Elapsed() const {
    return _core ? static_cast<float>(std::max(0.0, _core->Elapsed - _core->Delay)) : 0.f;
}

float Tween::Duration(bool includeLoops) const {
    if (!_core) return 0.f;
    return static_cast<float>(includeLoops ? _core->PlayLength() : _core->Duration);
}

namespace {
Task<> WaitForEnd(Tween tween, CancellationToken token) {
    if (!tween.IsActive()) co_return;
    // A named awaiter, built before the co_await: GCC 12 destroys a capturing lambda written inside
    // the co_await expression twice, which dropped a reference of the handle it had copied.
    const Tween* watched = &tween;
    WaitUntil over([watched] { return !watched->IsActive(); }, std::move(token));
    const bool cancelled = co_await over;
    (void)cancelled;
}
}  // namespace

Task<> Tween::AwaitCompletion(CancellationToken token) const { return WaitForEnd(*this, std::move(token)); }

namespace {
SequenceCore* AsSequence(const std::shared_ptr<TweenCore>& core) { return static_cast<SequenceCore*>(core.get()); }
}  // namespace

Sequence& Sequence::Append(const Tween& tween) {
    if (SequenceCore* s = AsSequence(_core)) s->Add(tween._core, s->Duration);
    return *this;
}

Sequence& Sequence::Join(const Tween& tween) {
    if (SequenceCore* s = AsSequence(_core)) s->Add(tween._core, s->LastStart);
    return *this;
}

Sequence& Sequence::Insert(float atTime, const Tween& tween) {
    if (SequenceCore* s = AsSequence(_core)) s->Add(tween._core, atTime);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (SequenceCore* s = AsSequence(_core)) s->AddInterval(seconds);
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    if (SequenceCore* s = AsSequence(_core)) s->AddCallback(Share(std::move(callback)), s->Duration);
    return *this;
}

Sequence& Sequence::InsertCallback(float atTime, std::function<void()> callback) {
    if (SequenceCore* s = AsSequence(_core)) s->AddCallback(Share(std::move(callback)), atTime);
    return *this;
}

// ------------------------------------------------------------------ factories

namespace Tweens {
namespace {

TweenManager& ManagerOf(Transform& transform) { return transform.GetGameObject().World().Tweens(); }

template <class Core, class Handle = Tween>
Handle Start(TweenManager& manager, std::shared_ptr<Core> core, float duration) {
    core->Duration = std::max(0.0, static_cast<double>(duration));
    manager.Register(core);
    return Handle(std::move(core));
}

Tween MoveVector(Transform& t, VectorProperty property, const Vector3& to, float duration) {
    return Start(ManagerOf(t), std::make_shared<VectorTween>(t, property, to), duration);
}

Tween Rotation(Transform& t, bool local, const Quaternion& to, float duration) {
    return Start(ManagerOf(t), std::make_shared<RotationTween>(t, local, to), duration);
}

Tween Shake(Transform& t, ShakeProperty property, float duration, const Vector3& strength, int vibrato,
            float randomness, bool fadeOut) {
    const ShakeSettings settings{strength, vibrato, randomness, fadeOut};
    return Start(ManagerOf(t), std::make_shared<ShakeTween>(t, property, settings), duration);
}

}  // namespace

Tween Move(Transform& transform, const Vector3& to, float duration) {
    return MoveVector(transform, VectorProperty::Position, to, duration);
}

Tween LocalMove(Transform& transform, const Vector3& to, float duration) {
    return MoveVector(transform, VectorProperty::LocalPosition, to, duration);
}

Tween Scale(Transform& transform, const Vector3& to, float duration) {
    return MoveVector(transform, VectorProperty::LocalScale, to, duration);
}

Tween Scale(Transform& transform, float to, float duration) { return Scale(transform, Vector3{to}, duration); }

Tween Rotate(Transform& transform, const Vector3& toEulerDegrees, float duration) {
    return Rotation(transform, false, Math::Euler(toEulerDegrees), duration);
}

Tween RotateQuaternion(Transform& transform, const Quaternion& to, float duration) {
    return Rotation(transform, false, glm::normalize(to), duration);
}

Tween LocalRotate(Transform& transform, const Vector3& toEulerDegrees, float duration) {
    return Rotation(transform, true, Math::Euler(toEulerDegrees), duration);
}

Tween ShakeRotation(Transform& transform, float duration, const Vector3& strength, int vibrato, float randomness,
                    bool fadeOut) {
    return Shake(transform, ShakeProperty::LocalRotation, duration, strength, vibrato, randomness, fadeOut);
}

Tween ShakeScale(Transform& transform, float duration, const Vector3& strength, int vibrato, float randomness,
                 bool fadeOut) {
    return Shake(transform, ShakeProperty::LocalScale, duration, strength, vibrato, randomness, fadeOut);
}

Tween ShakeScale(Transform& transform, float duration, float strength, int vibrato, float randomness, bool fadeOut) {
    return ShakeScale(transform, duration, Vector3{strength}, vibrato, randomness, fadeOut);
}

Tween ShakePosition(Transform& transform, float duration, const Vector3& strength, int vibrato, float randomness,
                    bool fadeOut) {
    return Shake(transform, ShakeProperty::LocalPosition, duration, strength, vibrato, randomness, fadeOut);
}

Tween ShakePosition(Transform& transform, float duration, float strength, int vibrato, float randomness,
                    bool fadeOut) {
    return ShakePosition(transform, duration, Vector3{strength}, vibrato, randomness, fadeOut);
}

Tween Float(Ref<Object> target, float from, float to, float duration, std::function<void(float)> setter) {
    return Start(World::Current().Tweens(),
                 std::make_shared<FloatTween>(std::move(target), from, to, nullptr, Share(std::move(setter))),
                 duration);
}

Tween Float(float from, float to, float duration, std::function<void(float)> setter) {
    return Float(nullptr, from, to, duration, std::move(setter));
}

Tween To(Ref<Object> target, std::function<float()> getter, std::function<void(float)> setter, float to,
         float duration) {
    return Start(World::Current().Tweens(),
                 std::make_shared<FloatTween>(std::move(target), 0.f, to, Share(std::move(getter)),
                                              Share(std::move(setter))),
                 duration);
}

Sequence NewSequence() {
    return Start<SequenceCore, Sequence>(World::Current().Tweens(), std::make_shared<SequenceCore>(), 0.f);
}

}  // namespace Tweens

// ------------------------------------------------------------------ manager

TweenManager::TweenManager() = default;

TweenManager::~TweenManager() {
    for (const auto& t : _tweens) {
        t->Kill();
        t->Release();
    }
}

void TweenManager::Register(std::shared_ptr<TweenCore> core) { _tweens.push_back(std::move(core)); }

void TweenManager::Update(float deltaTime, float unscaledDeltaTime, bool resting) {
    ++_walkDepth;
    // Tweens created during the walk are appended and wait for the next frame.
    const size_t count = _tweens.size();
    for (size_t i = 0; i < count; ++i) {
        // The list holds the tween until the walk is over, whatever its callbacks do.
        TweenCore* t = _tweens[i].get();
        if (!t->Alive || t->Nested) {
            _dirty = true;
            continue;
        }
        if (t->Paused || (resting && t->Ambient)) continue;
        t->Advance(t->Unscaled ? unscaledDeltaTime : deltaTime);
        if (!t->Alive) _dirty = true;
    }
    --_walkDepth;
    if (_dirty && _walkDepth == 0) Compact();
}

void TweenManager::KillAll() {
    for (const auto& t : _tweens) t->Kill();
    _dirty = true;
    if (_walkDepth == 0) Compact();
}

int TweenManager::KillMatching(const std::function<bool(const TweenCore&)>& match, bool complete) {
    ++_walkDepth;
    int killed = 0;
    const size_t count = _tweens.size();
    for (size_t i = 0; i < count; ++i) {
        TweenCore* t = _tweens[i].get();
        if (!t->Alive || t->Nested || !match(*t)) continue;
        ++killed;
        if (complete) {
            t->Complete();
        } else {
            t->Kill();
        }
    }
    --_walkDepth;
    _dirty = _dirty || killed > 0;
    if (_dirty && _walkDepth == 0) Compact();
    return killed;
}

int TweenManager::Kill(std::string_view id, bool complete) {
    return KillMatching([id](const TweenCore& t) { return t.Id == id; }, complete);
}

int TweenManager::KillTarget(const Object& target, bool complete) {
    const LifeToken* token = target.Life().get();
    return KillMatching([token](const TweenCore& t) { return t.Targets(token); }, complete);
}

size_t TweenManager::ActiveCount() const {
    return static_cast<size_t>(
        std::count_if(_tweens.begin(), _tweens.end(), [](const auto& t) { return t->Alive && !t->Nested; }));
}

size_t TweenManager::RunningCount(bool countAmbient) const {
    return static_cast<size_t>(std::count_if(_tweens.begin(), _tweens.end(), [countAmbient](const auto& t) {
        return t->Alive && !t->Nested && !t->Paused && (countAmbient || !t->Ambient);
    }));
}

void TweenManager::Compact() {
    // Dead tweens leave the list first and are freed afterwards: freeing one runs destructors of
    // whatever its callbacks held, and those must find the list in order.
    for (auto& t : _tweens) {
        if (t->Alive && !t->Nested) continue;
        if (!t->Nested) t->Release();
        _graveyard.push_back(std::move(t));
    }
    std::erase_if(_tweens, [](const auto& t) { return !t; });
    _dirty = false;
    _graveyard.clear();
}

}  // namespace Engine
