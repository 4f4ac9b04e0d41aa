#include "engine/Platform/Window.h"

#include "engine/Log.h"

#include <SDL.h>
#include <epoxy/gl.h>

#if defined(__linux__)
#include <dlfcn.h>
#include <link.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <thread>

namespace Engine {
namespace {

GraphicsApi ApiFromEnvironment(GraphicsApi requested) {
    if (requested != GraphicsApi::Auto) return requested;
    const char* env = std::getenv("CORVANE_GL");
    if (env && std::strcmp(env, "es") == 0) return GraphicsApi::Es;
    if (env && std::strcmp(env, "desktop") == 0) return GraphicsApi::Desktop;
    return GraphicsApi::Auto;
}

void SetContextAttributes(bool es) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // The frame is drawn into the renderer's own framebuffer; the window's needs no depth.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

// SDL unloads the GL libraries whenever its video subsystem quits, and Mesa's driver with them. Every
// later window then loads the driver (and LLVM) again, and the allocations the driver never frees
// become unreachable, which leak checkers report against whoever made the window. Pinning the
// libraries that are loaded once a context exists keeps them for the life of the process.
void PinGraphicsLibraries() {
#if defined(__linux__)
    static bool pinned = false;
    if (pinned) return;
    pinned = true;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (!name || !*name) return 0;
            for (const char* part : {"_dri.so", "libEGL", "libGL", "libgbm", "libglapi", "libLLVM"})
                if (std::strstr(name, part)) {
                    dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);  // already loaded: only marks it
                    break;
                }
            return 0;
        },
        nullptr);
#endif
}

}  // namespace

std::unique_ptr<Window> Window::Create(const WindowSettings& settings, std::string* error) {
    // One tap, one press: SDL must not turn mouse clicks into touches (its echo of touches as mouse
    // events is dropped in HandleEvent, where the source is known).
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string("Window: SDL video: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window());
    w->_maxFps = settings.MaxFps;
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (settings.Resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (settings.HighDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= settings.Hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;

    const GraphicsApi api = ApiFromEnvironment(settings.Api);
    std::string failures;
    for (const bool es : {false, true}) {
        if ((es && api == GraphicsApi::Desktop) || (!es && api == GraphicsApi::Es)) continue;
        SetContextAttributes(es);
        // The pixel format is fixed when the window is made, so each attempt needs its own window.
        w->_window = SDL_CreateWindow(settings.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      settings.Width, settings.Height, flags);
        if (!w->_window) {
            failures += std::string(es ? " ES 3.0 window: " : " GL 3.3 window: ") + SDL_GetError() + ";";
            continue;
        }
        w->_context = SDL_GL_CreateContext(w->_window);
        if (w->_context) {
            w->_gles = es;
            break;
        }
        failures += std::string(es ? " ES 3.0 context: " : " GL 3.3 context: ") + SDL_GetError() + ";";
        SDL_DestroyWindow(w->_window);
        w->_window = nullptr;
    }
    if (!w->_context) {
        if (error) *error = "Window: no OpenGL 3.3 or ES 3.0 context (" + std::string(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "no driver") + "):" + failures;
        return nullptr;  // the destructor releases the video subsystem
    }
    SDL_GL_MakeCurrent(w->_window, w->_context);
    PinGraphicsLibraries();
    SDL_GL_SetSwapInterval(0);  // pacing is ours: a sleep, not a blocking swap
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    w->_glDescription = std::string(version ? version : "?") + " | " + (renderer ? renderer : "?") + " | " +
                        SDL_GetCurrentVideoDriver();
    w->RefreshSize();
    w->_nextFrame = std::chrono::steady_clock::now();
    Log::Info("Window: " + w->_glDescription);
    return w;
}

Window::~Window() {
    if (_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    if (_window) SDL_DestroyWindow(_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::MakeCurrent() { SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(_context)); }

void Window::RefreshSize() {
    SDL_GetWindowSize(_window, &_width, &_height);
    SDL_GL_GetDrawableSize(_window, &_drawableWidth, &_drawableHeight);
    if (_drawableWidth <= 0 || _drawableHeight <= 0) {
        _drawableWidth = _width;
        _drawableHeight = _height;
    }
}

void Window::SetSize(int width, int height) {
    const int dw = _drawableWidth, dh = _drawableHeight;
    SDL_SetWindowSize(_window, width, height);
    RefreshSize();
    _resizePending = _resizePending || dw != _drawableWidth || dh != _drawableHeight;
}

// Mouse positions are whole screen coordinates from the top left; a press means the middle of that
// pixel, scaled to drawable pixels (high-DPI) and flipped to a bottom-left origin.
Vector2 Window::MousePixels(int x, int y) const {
    const float sx = _width > 0 ? static_cast<float>(_drawableWidth) / static_cast<float>(_width) : 1.f;
    const float sy = _height > 0 ? static_cast<float>(_drawableHeight) / static_cast<float>(_height) : 1.f;
    return {(static_cast<float>(x) + 0.5f) * sx, (static_cast<float>(_height - y) - 0.5f) * sy};
}

// Touch positions are 0..1 across the window from the top left.
Vector2 Window::TouchPixels(float x, float y) const {
    return {x * static_cast<float>(_drawableWidth), (1.f - y) * static_cast<float>(_drawableHeight)};
}

void Window::ReleaseAll(PointerQueue& pointers) {
    if (_mouseDown) pointers.Push({PointerEvent::Release, _mousePosition, 0});
    _mouseDown = false;
    for (const auto& [id, f] : _fingers) pointers.Push({PointerEvent::Release, f.Position, f.PointerId});
    _fingers.clear();
}

void Window::HandleEvent(const SDL_Event& e, PointerQueue& pointers, WindowEvents& events) {
    switch (e.type) {
        case SDL_QUIT: events.Quit = true; break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) events.Quit = true;
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
                const int dw = _drawableWidth, dh = _drawableHeight;
                RefreshSize();
                if (dw != _drawableWidth || dh != _drawableHeight) events.Resized = true;
            }
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_RESTORED ||
                e.window.event == SDL_WINDOWEVENT_SHOWN)
                events.Exposed = true;
            // A pointer held while the window loses focus would otherwise stay down for ever.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseAll(pointers);
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) events.FocusChanges.push_back(false);
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) events.FocusChanges.push_back(true);
            break;
        // A phone sends these when the application leaves or comes back to the screen.
        case SDL_APP_WILLENTERBACKGROUND: events.FocusChanges.push_back(false); break;
        case SDL_APP_DIDENTERFOREGROUND: events.FocusChanges.push_back(true); break;
        case SDL_KEYDOWN:
            if (!e.key.repeat && (e.key.keysym.sym == SDLK_AC_BACK || e.key.keysym.sym == SDLK_ESCAPE))
                ++events.BackPresses;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || _mouseDown) break;
            _mouseDown = true;
            _mousePosition = MousePixels(e.button.x, e.button.y);
            pointers.Push({PointerEvent::Press, _mousePosition, 0});
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !_mouseDown) break;
            _mousePosition = MousePixels(e.motion.x, e.motion.y);
            pointers.Push({PointerEvent::Move, _mousePosition, 0});
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !_mouseDown) break;
            _mouseDown = false;
            _mousePosition = MousePixels(e.button.x, e.button.y);
            pointers.Push({PointerEvent::Release, _mousePosition, 0});
            break;
        case SDL_FINGERDOWN: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            int id = 1;  // the smallest free id, so a second finger is 2 while the first stays down
            while (std::any_of(_fingers.begin(), _fingers.end(), [id](const auto& f) { return f.second.PointerId == id; }))
                ++id;
            const Vector2 p = TouchPixels(e.tfinger.x, e.tfinger.y);
            _fingers[static_cast<long long>(e.tfinger.fingerId)] = {id, p};
            pointers.Push({PointerEvent::Press, p, id});
            break;
        }
        case SDL_FINGERMOTION: {
            auto it = _fingers.find(static_cast<long long>(e.tfinger.fingerId));
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || it == _fingers.end()) break;
            it->second.Position = TouchPixels(e.tfinger.x, e.tfinger.y);
            pointers.Push({PointerEvent::Move, it->second.Position, it->second.PointerId});
            break;
        }
        case SDL_FINGERUP: {
            auto it = _fingers.find(static_cast<long long>(e.tfinger.fingerId));
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || it == _fingers.end()) break;
            pointers.Push({PointerEvent::Release, TouchPixels(e.tfinger.x, e.tfinger.y), it->second.PointerId});
            _fingers.erase(it);
            break;
        }
        default: break;
    }
}

WindowEvents Window::PollEvents(PointerQueue& pointers) {
    WindowEvents events;
    events.Resized = _resizePending;
    _resizePending = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e, pointers, events);
    return events;
}

void Window::Present() {
    SDL_GL_SwapWindow(_window);
    Pace();
}

double Window::FramePeriod() const { return _maxFps > 0 ? 1.0 / _maxFps : 0.0; }

bool Window::WaitForEvent(double seconds) {
    const int ms = static_cast<int>(std::max(seconds, 0.0) * 1000.0 + 0.5);
    // A null event leaves what came in the queue for the next PollEvents.
    const bool came = ms > 0 ? SDL_WaitEventTimeout(nullptr, ms) != 0 : SDL_PollEvent(nullptr) != 0;
    _nextFrame = std::chrono::steady_clock::now();
    return came;
}

void Window::Pace() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    // A minimised window is drawn ten times a second: nobody sees it, and the game keeps its state.
    const bool minimised = (SDL_GetWindowFlags(_window) & SDL_WINDOW_MINIMIZED) != 0;
    const int fps = minimised ? 10 : _maxFps;
    if (fps <= 0) return;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
    _nextFrame += period;
    // After a long frame, start counting again from now rather than rushing frames to catch up.
    if (_nextFrame < now - period) _nextFrame = now;
    if (_nextFrame > now) std::this_thread::sleep_until(_nextFrame);
}

}  // namespace Engine
