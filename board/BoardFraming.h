// Frames the board for the window the player has. The camera keeps its angle and field of view; it
// moves so that everything the player plays with — the passenger line and its count, the slot row
// with the VIP slot, the resting helicopter, and the lot with every car and tunnel the level places
// (dense levels reach past the painted lot) — fits between the top bar and the power-up band, as
// large as the window allows and centred in the space between them. The fit is refreshed when the
// window's size or the level changes, never while the level plays, so the board does not swim; and
// when the band kept free at the bottom of the window changes (the banner comes or goes), since the
// power-up buttons then stand higher.
//
// The bars' heights are canvas units of the 1080 x 1920 reference, scaled like the screens (the
// canvas's "expand" mode: the smaller of width/1080 and height/1920).
// Depends on Camera, LevelManager (the level's configuration), GameConfig (car and tunnel sizes).
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

#include <vector>

namespace Engine {
class Camera;
}
struct LevelConfig;

class BoardFraming : public Engine::Component {
public:
    struct Bands {
        float TopBar = 150.f;        // reference units under the window's top edge taken by the top bar
        float PowerUpBand = 315.f;   // reference units over the bottom edge taken by the power-up buttons
        float Margin = 14.f;         // reference units kept clear round the board
        Engine::Vector2 Reference{1080.f, 1920.f};
    };

    // Scene building: the points that always show (line, slots, helicopter) and the bands.
    void Setup(Engine::Camera* camera, std::vector<Engine::Vector3> fixedPoints, const Bands& bands,
               const Engine::Vector3& tunnelSize);

    // The camera position that shows every point inside the window's free band, for a camera turned
    // by `rotation` with a vertical field of view `fieldOfView` degrees, on a `width` x `height` window.
    static Engine::Vector3 Fit(const std::vector<Engine::Vector3>& points, const Engine::Quaternion& rotation,
                               float fieldOfView, float width, float height, const Bands& bands, float nearClip = 1.f);
    // The points of a level the board must show: each car's and tunnel's corners where the level places them.
    static std::vector<Engine::Vector3> LevelPoints(const LevelConfig& level, const Engine::Vector3& tunnelSize);
    // The free band of a window in pixels, bottom-left origin: (left, bottom, right, top).
    static Engine::Vector4 FreeBand(float width, float height, const Bands& bands);

    // Frames again now (the scene calls this after building; the frame does it when something changed).
    void Refit();

    void Awake() override;
    void LateUpdate() override;

private:
    Engine::Ref<Engine::Camera> _camera;
    std::vector<Engine::Vector3> _fixedPoints;
    Bands _bands;
    Engine::Vector3 _tunnelSize{2.4f, 1.9f, 2.4f};
    const LevelConfig* _framedLevel = nullptr;
    Engine::Vector2 _framedSize{0.f, 0.f};
    float _framedInset = 0.f;
};
