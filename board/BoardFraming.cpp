#include "board/BoardFraming.h"

#include "board/GameAccess.h"
#include "board/GameConfig.h"
#include "board/LevelConfig.h"
#include "board/LevelManager.h"
#include "board/StringUtil.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/Render/Camera.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

using Engine::Vector3;

namespace {

// The box of a thing standing at `position` turned by `rotation`: its eight corners.
void AddBox(std::vector<Vector3>& out, const Vector3& position, const Engine::Quaternion& rotation, const Vector3& size) {
    for (int i = 0; i < 8; ++i) {
        const Vector3 local{(i & 1 ? 0.5f : -0.5f) * size.x, (i & 2 ? 1.f : 0.f) * size.y, (i & 4 ? 0.5f : -0.5f) * size.z};
        out.push_back(position + rotation * local);
    }
}

}  // namespace

void BoardFraming::Setup(Engine::Camera* camera, std::vector<Vector3> fixedPoints, const Bands& bands,
                         const Vector3& tunnelSize) {
    _camera = camera;
    _fixedPoints = std::move(fixedPoints);
    _bands = bands;
    _tunnelSize = tunnelSize;
    _framedSize = {0.f, 0.f};
    Refit();
}

void BoardFraming::Awake() { SetTicks(Engine::TickLateUpdate); }

Engine::Vector4 BoardFraming::FreeBand(float width, float height, const Bands& bands) {
    const float scale = std::min(width / std::max(bands.Reference.x, 1.f), height / std::max(bands.Reference.y, 1.f));
    const float margin = bands.Margin * scale;
    return {margin, (bands.PowerUpBand + bands.Margin) * scale, width - margin, height - (bands.TopBar + bands.Margin) * scale};
}

Vector3 BoardFraming::Fit(const std::vector<Vector3>& points, const Engine::Quaternion& rotation, float fieldOfView,
                          float width, float height, const Bands& bands, float nearClip) {
    const Vector3 f = rotation * Engine::Vec3::Forward, r = rotation * Engine::Vec3::Right, u = rotation * Engine::Vec3::Up;
    if (points.empty() || width <= 0.f || height <= 0.f) return Vector3{0.f};
    const Engine::Vector4 band = FreeBand(width, height, bands);
    // The band in normalised device units (-1..1).
    const float xl = band.x / width * 2.f - 1.f, xr = band.z / width * 2.f - 1.f;
    const float yb = band.y / height * 2.f - 1.f, yt = band.w / height * 2.f - 1.f;
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    const float kx = tanHalf * width / height, ky = tanHalf;

    // The camera stands at a r + b u + e f. A point p is at depth z = p.f - e, and inside the band
    // when a lies in [p.r - xr kx z, p.r - xl kx z] and b in [p.u - yt ky z, p.u - yb ky z]: for a
    // given e both are intervals, which widen as the camera backs away (e falls). The nearest e at
    // which both are open is the largest board; a and b then sit mid-interval, centring it.
    struct Solution {
        bool Ok = false;
        float A = 0.f, B = 0.f;
    };
    const auto solve = [&](float e) {
        float aLo = -std::numeric_limits<float>::max(), aHi = std::numeric_limits<float>::max();
        float bLo = aLo, bHi = aHi;
        for (const Vector3& p : points) {
            const float z = glm::dot(p, f) - e;
            if (z < nearClip) return Solution{};
            const float pr = glm::dot(p, r), pu = glm::dot(p, u);
            aLo = std::max(aLo, pr - xr * kx * z);
            aHi = std::min(aHi, pr - xl * kx * z);
            bLo = std::max(bLo, pu - yt * ky * z);
            bHi = std::min(bHi, pu - yb * ky * z);
        }
        if (aLo > aHi || bLo > bHi) return Solution{};
        return Solution{true, 0.5f * (aLo + aHi), 0.5f * (bLo + bHi)};
    };
    float nearest = std::numeric_limits<float>::max();
    for (const Vector3& p : points) nearest = std::min(nearest, glm::dot(p, f));
    float hi = nearest - nearClip;  // the camera cannot come closer than this
    float lo = hi - 1000.f;
    if (!solve(lo).Ok) return solve(hi).A * r;  // a band too small for anything: leave it
    for (int i = 0; i < 40; ++i) {
        const float mid = 0.5f * (lo + hi);
        if (solve(mid).Ok) lo = mid;
        else hi = mid;
    }
    const Solution s = solve(lo);
    return s.A * r + s.B * u + lo * f;
}

std::vector<Vector3> BoardFraming::LevelPoints(const LevelConfig& level, const Vector3& tunnelSize) {
    std::vector<Vector3> out;
    const GameConfig& config = GameAccess::Config();
    try {
        for (const CarData& car : level.CarDatas)
            AddBox(out, StringUtil::GetPosition(car.Position), StringUtil::GetRotation(car.Rotation),
                   config.GetCarSize(car.CarType));
        for (const TunnelData& tunnel : level.TunnelDatas)
            AddBox(out, StringUtil::GetPosition(tunnel.Position), StringUtil::GetRotation(tunnel.Rotation), tunnelSize);
    } catch (const std::exception&) {
        // A level the loader would refuse: frame what could be read.
    }
    return out;
}

void BoardFraming::Refit() {
    Engine::Camera* camera = _camera.Get();
    if (!camera) return;
    std::vector<Vector3> points = _fixedPoints;
    const LevelManager* levelManager = LevelManager::Instance();
    const LevelConfig* level = levelManager ? levelManager->GetLevelConfig() : nullptr;
    if (level) {
        const std::vector<Vector3> own = LevelPoints(*level, _tunnelSize);
        points.insert(points.end(), own.begin(), own.end());
    }
    _framedLevel = level;
    _framedSize = {camera->PixelWidth, camera->PixelHeight};
    _framedInset = GetWorld().ScreenBottomInset();
    // A band kept free at the bottom (the banner) lifts the power-up buttons by as much.
    Bands bands = _bands;
    const float scale = std::min(camera->PixelWidth / std::max(bands.Reference.x, 1.f),
                                 camera->PixelHeight / std::max(bands.Reference.y, 1.f));
    if (scale > 0.f) bands.PowerUpBand += std::min(_framedInset, camera->PixelHeight * 0.5f) / scale;
    Engine::Transform& t = camera->GetTransform();
    t.SetPosition(Fit(points, t.Rotation(), camera->FieldOfView, camera->PixelWidth, camera->PixelHeight, bands,
                      camera->NearClip));
}

void BoardFraming::LateUpdate() {
    const Engine::Camera* camera = _camera.Get();
    if (!camera) return;
    const LevelManager* levelManager = LevelManager::Instance();
    const LevelConfig* level = levelManager ? levelManager->GetLevelConfig() : nullptr;
    if (level != _framedLevel || Engine::Vector2{camera->PixelWidth, camera->PixelHeight} != _framedSize ||
        GetWorld().ScreenBottomInset() != _framedInset)
        Refit();
}
