// The game's window: an SDL2 window (portrait 540 x 960 by default, resizable, high-DPI aware) with a GL
// context (OpenGL 3.3 core, else OpenGL ES 3.0), frame pacing by sleeping, and one pointer stream.
//
// Pointer stream: mouse and touch become PointerEvents in drawable pixels with the origin at the bottom
// left (the camera's screen points), so one tap is exactly one press: the mouse events SDL makes up
// for a touch (SDL_TOUCH_MOUSEID) and the touch events it makes up for the mouse are both dropped.
// Moves are reported only while a pointer is down; losing focus releases held pointers.
// Frame pacing: vsync is off and Present() sleeps until the next frame is due (at most MaxFps), so an
// idle game never spins a core; a frame with nothing new shows nothing and may wait longer, for the
// next event (WaitForEvent). Works under the SDL "offscreen" driver (EGL, no X server) and Xvfb.
// Limits: one window; main thread only. Depends on SDL2 and libepoxy (only to report the context).
#pragma once

#include "engine/Input/PointerEvents.h"

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

union SDL_Event;
struct SDL_Window;

namespace Engine {

enum class GraphicsApi { Auto, Desktop, Es };

struct WindowSettings {
    std::string Title = "Corvane";
    int Width = 540;   // screen coordinates
    int Height = 960;
    bool Resizable = true;
    bool HighDpi = true;
    bool Hidden = false;
    int MaxFps = 60;  // 0 = no cap
    // Auto tries OpenGL 3.3 core first and falls back to OpenGL ES 3.0; the environment variable
    // CORVANE_GL=es or CORVANE_GL=desktop overrides Auto.
    GraphicsApi Api = GraphicsApi::Auto;
};

// What PollEvents saw besides pointer events.
struct WindowEvents {
    bool Quit = false;     // the window was closed or the program asked to end
    int BackPresses = 0;   // Android back key, or Escape on a desktop
    bool Resized = false;  // the drawable size changed; read DrawableWidth/Height
    bool Exposed = false;  // the window's picture was lost (uncovered, restored) and must be drawn again
    // Focus gained (true) and lost (false), in the order they came: the game's foreground events.
    std::vector<bool> FocusChanges;
};

class Window {
public:
    // nullptr with `error` filled when no window or no GL context can be made.
    static std::unique_ptr<Window> Create(const WindowSettings& settings = {}, std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Drains SDL's queue: pointers go to `pointers` in order, the rest is summed up in the result.
    WindowEvents PollEvents(PointerQueue& pointers);
    // Turns one SDL event into pointer events and window events (PollEvents calls it for each).
    void HandleEvent(const SDL_Event& event, PointerQueue& pointers, WindowEvents& events);

    // Shows the frame, then sleeps until the next one is due.
    void Present();
    // Sleeps until the next frame is due, as Present does, without showing anything new.
    void Pace();
    // Waits up to `seconds` for an event (pointer, key, window) without taking it from the queue;
    // true when one came. The frame's pacing starts again from the moment it returns.
    bool WaitForEvent(double seconds);
    // The period of a frame at the window's frame cap (0 without a cap).
    double FramePeriod() const;
    void SetSize(int width, int height);

    int Width() const { return _width; }  // screen coordinates
    int Height() const { return _height; }
    int DrawableWidth() const { return _drawableWidth; }  // pixels: the frame, the camera and the pointers
    int DrawableHeight() const { return _drawableHeight; }
    bool IsGles() const { return _gles; }
    const std::string& GlDescription() const { return _glDescription; }
    SDL_Window* Handle() const { return _window; }
    void MakeCurrent();

private:
    Window() = default;
    void RefreshSize();
    Vector2 MousePixels(int x, int y) const;
    Vector2 TouchPixels(float x, float y) const;
    void ReleaseAll(PointerQueue& pointers);

    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _gles = false;
    std::string _glDescription;
    int _width = 0, _height = 0, _drawableWidth = 0, _drawableHeight = 0;
    int _maxFps = 60;
    bool _resizePending = false;  // SetSize changed the size; the next PollEvents reports it
    std::chrono::steady_clock::time_point _nextFrame{};

    bool _mouseDown = false;
    Vector2 _mousePosition{0.f};
    struct Finger {
        int PointerId;
        Vector2 Position;
    };
    std::unordered_map<long long, Finger> _fingers;  // SDL finger id -> our pointer
};

}  // namespace Engine
