// Drawing only when the picture changes.
//
// FrameSignature reduces what a frame would show to one number: the frame's size, the camera, every
// enabled mesh, sprite and playing particle system of the world as the renderer reads them, and the
// UI's draw list with the versions of the pictures it names. Two frames with the same signature look
// the same, so the second need not be drawn. A playing particle system, or particles the renderer
// still shows, make every frame new.
//
// FramePacer decides, frame by frame, whether to draw (the signature changed, or the caller forces
// it: a resize, an exposed window) and, on a real clock, how long the loop may wait for the next event
// when nothing changed: a frame period at first, then, after half a second without change and with no
// tween running, until the earliest routine delay ends but at most a quarter of a second. The world
// still steps every frame it is given; only the drawing and the presenting are left out, so the
// frame's phases and the virtual clock of headless runs are untouched.
// Depends on World, Camera, the renderer components and DrawList2D.
#pragma once

#include "engine/Render/DrawList2D.h"

#include <cstdint>
#include <string>

namespace Engine {

class World;
class Camera;

class FrameSignature {
public:
    FrameSignature(int width, int height);
    // What `camera` sees of `world`, read as the renderer reads it.
    void AddWorld(const World& world, const Camera& camera);
    // The screen quads, and the version of each picture they name (a picture drawn anew counts).
    void AddList(const DrawList2D& list);
    // Something moves that the world does not describe (the renderer's live particles).
    void AddAnimating(bool animating);
    std::uint64_t Value() const { return _hash; }
    bool Animating() const { return _animating; }

private:
    void Mix(const void* data, std::size_t size);
    template <class T>
    void MixValue(const T& v) {
        Mix(&v, sizeof(v));
    }
    void MixString(const std::string& s);

    std::uint64_t _hash;
    bool _animating = false;
};

class FramePacer {
public:
    // Half a second of unchanged frames before the loop waits longer than a frame.
    static constexpr int SettleFrames = 30;
    // The longest wait for an event while nothing changes: four wake-ups a second.
    static constexpr double LongestWait = 0.25;

    // Whether this frame, of this signature, is drawn (it differs from the last one drawn, animates,
    // or is forced); counts it as drawn or skipped.
    bool Decide(const FrameSignature& signature, bool force = false);
    // How long the loop may wait for an event before its next frame, in seconds, given the frame
    // period it keeps while things move. Reads the world's tweens and routine delays.
    double IdleWait(World& world, double framePeriod) const;

    bool LastDrawn() const { return _lastDrawn; }
    long Drawn() const { return _drawn; }
    long Skipped() const { return _skipped; }
    int UnchangedFrames() const { return _unchanged; }

private:
    std::uint64_t _signature = 0;
    bool _hasSignature = false;
    bool _lastDrawn = false;
    long _drawn = 0, _skipped = 0;
    int _unchanged = 0;
};

}  // namespace Engine
