#include "GameApp.h"

#include "GameServices.h"

#include "SimOptions.h"
#include "app/Screens/PlayHint.h"
#include "tools/solver/HintSearch.h"
#include "app/Art/SpriteArt.h"
#include "app/GameManager.h"
#include "app/Shop/IAPManager.h"
#include "app/Screens/GUIManager.h"
#include "app/Screens/UIManagerTemp.h"
#include "app/Screens/ScreenEvents.h"
#include "app/Screens/UiTemplates.h"
#include "board/IScreenPlay.h"
#include "board/BoardView.h"
#include "board/BoardEvents.h"
#include "board/BoardQuery.h"
#include "board/LevelManager.h"
#include "board/MainGameScene.h"
#include "board/ParkingSlotController.h"
#include "engine/Async/FrameRate.h"
#include "engine/Audio/MixerAudio.h"
#include "engine/Input/PointerEvents.h"
#include "engine/Log.h"
#include "engine/Platform/Window.h"
#include "engine/Random.h"
#include "engine/Render/Camera.h"
#include "engine/Render/DrawList2D.h"
#include "engine/Render/FramePacer.h"
#include "engine/Render/GLRenderer.h"
#include "engine/Render/Screenshot.h"
#include "engine/Storage.h"
#include "engine/Ui/Button.h"
#include "engine/Ui/EventSystem.h"
#include "engine/Ui/RectTransform.h"
#include "engine/Ui/Text.h"
#include "engine/Ui/UiSystem.h"
#include "engine/World.h"
#include "monetization/FirebaseManager.h"
#include "monetization/MAXManager.h"
#include "platform/HapticVibrator.h"
#include "platform/LocalAdClient.h"
#include "services/PoolManager.h"
#include "services/SoundManager.h"
#include "services/Vibration.h"
#include "vehicles/CarController.h"
#include "vehicles/UITouchHandler.h"
#include "tools/corvane-sim/Trace.h"
#include "monetization/ServiceTrace.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <fstream>
#include <map>
#include <string>
#include <numeric>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The whole text must be the number: stoll stops at the first character it cannot use, so for
// "12x" used is 2, not 3, and the result is false. Empty text and values beyond long long make
// stoll throw, which also gives false. out may have been written even then.
bool ParseInt(const std::string& s, long long& out) {
    try {
        size_t used = 0;
        out = std::stoll(s, &used);
        return used == s.size();
    } catch (...) {
        return false;
    }
}

// Nearest-rank percentile on a sorted copy, with p from 0 to 1. Adding 0.5 rounds the position to
// the nearest index: 100 values and p 0.99 give 98.01 + 0.5, so index 98, the second largest. p
// 1.0 gives the maximum.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

// Feeds the action script of corvane-sim through real presses on screen points.
class ScriptedPlayer {
public:
    ScriptedPlayer(std::vector<SimAction> actions, Engine::UiSystem& ui) : _actions(std::move(actions)), _ui(&ui) {}

    // Every action given, and the last press lifted again (a tap is a press and, a frame later, its release).
    bool Done() const { return _next >= _actions.size() && !_releasePending; }
    const std::string& Error() const { return _error; }

    // Once per frame, before the world steps: pushes the presses the script asks for.
    void Frame(Engine::World& world, Engine::PointerQueue& queue) {
        if (Done()) return;
        if (_releasePending) {
            // The finger lifts one frame after it went down, as a quick tap does.
            queue.Push({Engine::PointerEvent::Release, _pressAt, 1});
            _releasePending = false;
            return;
        }
        const SimAction& a = _actions[_next];
        // The consent form or an advert covers the window: the script waits until it has gone, but
        // a press of one of its own buttons (Consent, CloseAd ...) is given as soon as it shows,
        // even over the loading screen.
        const bool covered = GameServices::AdvertShown() || GameServices::ConsentFormShown();
        if (covered && a.Type == SimAction::Kind::Ui && !a.At) {
            std::string visible;
            if (const std::optional<Engine::Vector2> at = ButtonPoint(a.Name, visible)) {
                if (OnAction) OnAction(a);
                Press(*at, queue);
                ++_next;
            }
            return;
        }
        LevelManager* lm = LevelManager::Instance();
        if (!lm) return;
        const double now = world.Clock().GameTime;
        const GameManager* game = GameManager::Instance();
        if (!_t0 && UITouchHandler::EnabledTouch && !lm->IsSettingUp() && (!game || game->IsStartUpFinished())) _t0 = now;
        if (!_t0) return;
        // Leaving and coming back to the game is the player's, whatever is on screen.
        const bool appState = a.Type == SimAction::Kind::Background || a.Type == SimAction::Kind::Foreground;
        if (covered && !appState) return;
        // So does a payment or a restoration that waits on the store.
        if (IAPManager::IsBusy() && !appState) return;
        if (_waitUntil) {
            if (now + 1e-9 < *_waitUntil) return;
            _waitUntil.reset();
            ++_next;
            return;
        }
        if (a.At) {
            if (now - *_t0 + 1e-9 < *a.At) return;
        } else if (a.Type != SimAction::Kind::Ui && !appState && !BoardQuery::Settled(*lm)) {
            // A ui action runs right after the one before it, whatever the board is doing.
            return;
        } else if (!a.At && a.Type == SimAction::Kind::Hint && !HintSearch::CanSnapshot(*lm)) {
            return;  // the hint reads the board once every slot's car can still take passengers
        }
        Run(a, *lm, queue, now);
    }

    // Told the car of each hint action (-1: no win left, or none could be read).
    std::function<void(int)> OnHint;
    // Told each action as it runs (the trace's action events).
    std::function<void(const SimAction&)> OnAction;

private:
    void Press(Engine::Vector2 p, Engine::PointerQueue& queue) {
        queue.Push({Engine::PointerEvent::Press, p, 1});
        _pressAt = p;
        _releasePending = true;
    }

    void Run(const SimAction& a, LevelManager& lm, Engine::PointerQueue& queue, double now) {
        if (OnAction) OnAction(a);
        Engine::Camera* camera = Engine::Camera::Main();
        auto screenOf = [camera](const Engine::Vector3& world) {
            const Engine::Vector3 s = camera->WorldToScreenPoint(world);
            return Engine::Vector2{s.x, s.y};
        };
        switch (a.Type) {
            case SimAction::Kind::ChooseCar:
                // A tap given only while the helicopter waits for its car.
                if (!lm.IsWaitingForHelicopterChoice()) break;
                [[fallthrough]];
            case SimAction::Kind::TapCar: {
                const auto cars = lm.Cars();
                if (!camera || a.Index >= static_cast<int>(cars.size()) || !cars[static_cast<size_t>(a.Index)]) {
                    _error = "action '" + a.Text + "': no such car";
                    _next = _actions.size();
                    return;
                }
                // Aim at the top of the body so the ray meets this car before anything behind it.
                const CarController* car = cars[static_cast<size_t>(a.Index)];
                Press(screenOf(car->GetTransform().Position() + Engine::Vector3{0.f, 0.8f, 0.f}), queue);
                break;
            }
            case SimAction::Kind::TapSlot: {
                const auto slots = lm.ParkingSlots();
                if (!camera || a.Index >= static_cast<int>(slots.size())) {
                    _error = "action '" + a.Text + "': no such slot";
                    _next = _actions.size();
                    return;
                }
                Press(screenOf(slots[static_cast<size_t>(a.Index)]->GetTransform().Position()), queue);
                break;
            }
            case SimAction::Kind::Press: Press({a.X, a.Y}, queue); break;
            case SimAction::Kind::Continue: lm.PayGoldOrWatchAds(); break;
            case SimAction::Kind::Retry: lm.ResetLevel(); break;
            case SimAction::Kind::Wait: _waitUntil = now + a.Seconds; return;
            case SimAction::Kind::Sort: lm.PerformSortFeature().Forget(); break;
            case SimAction::Kind::Shuffle: lm.PerformShuffleFeature().Forget(); break;
            case SimAction::Kind::Helicopter: lm.PerformHelicopterFeature().Forget(); break;
            case SimAction::Kind::Hint: {
                // The hint's search on the board as it stands; the car it names is tapped on screen.
                CarController* car = Pemmel::GUI::PlayHint::SearchNow();
                if (OnHint) OnHint(car ? lm.IndexOfCar(car) : -1);
                if (car && camera) Press(screenOf(car->GetTransform().Position() + Engine::Vector3{0.f, 0.8f, 0.f}), queue);
                break;
            }
            case SimAction::Kind::Background:
            case SimAction::Kind::Foreground:
                if (Engine::World* w = Engine::World::CurrentOrNull())
                    w->Application().Set(a.Type == SimAction::Kind::Background ? Engine::AppState::Background
                                                                               : Engine::AppState::Foreground);
                break;
            case SimAction::Kind::Ui: {
                std::string visible;
                const std::optional<Engine::Vector2> at = ButtonPoint(a.Name, visible);
                if (!at) {
                    _error = "action '" + a.Text + "': no visible, pressable button named '" + a.Name +
                             "'; visible buttons: " + (visible.empty() ? "none" : visible);
                    _next = _actions.size();
                    return;
                }
                Press(*at, queue);
                break;
            }
        }
        ++_next;
    }

    static std::string Lower(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }

    // The screen point of the button `name` names (its object name or its label, any case) that a press
    // there reaches; `visible` lists the buttons that could be pressed.
    std::optional<Engine::Vector2> ButtonPoint(const std::string& name, std::string& visible) {
        Engine::World* world = Engine::World::CurrentOrNull();
        if (!world) return std::nullopt;
        _ui->Layout();
        const std::string wanted = Lower(name);
        // Of several matches, the topmost: the one whose graphic at its centre is drawn last.
        std::optional<Engine::Vector2> found;
        std::vector<const Engine::Graphic*> matches;
        std::vector<Engine::Vector2> matchPoints;
        for (Engine::Button* button : world->FindObjectsOfType<Engine::Button>()) {
            if (!button->GetGameObject().ActiveInHierarchy() || !button->IsInteractable()) continue;
            auto* rect = button->GetGameObject().GetComponent<Engine::RectTransform>();
            if (!rect) continue;
            const Engine::Rect r = rect->ScreenRect();
            const Engine::Vector2 centre{r.X + r.Width * 0.5f, r.Y + r.Height * 0.5f};
            // Reached: the topmost graphic at its centre belongs to this button.
            const auto hit = _ui->Raycast(centre);
            bool reached = false;
            for (Engine::Transform* t = hit && hit->Target ? &hit->Target->GetTransform() : nullptr; t; t = t->Parent()) {
                if (Engine::Button* owner = t->GetGameObject().GetComponent<Engine::Button>()) {
                    reached = owner == button;
                    break;
                }
            }
            if (!reached) continue;
            std::string label;
            if (auto* text = button->GetGameObject().GetComponentInChildren<Engine::Text>()) label = text->GetParsedText();
            const std::string objectName = button->GetGameObject().Name();
            visible += (visible.empty() ? "" : ", ") + objectName;
            if (Lower(objectName) == wanted || (!label.empty() && Lower(label) == wanted)) {
                matches.push_back(hit->Target);
                matchPoints.push_back(centre);
            }
        }
        if (matches.size() == 1) return matchPoints.front();
        if (matches.empty()) return std::nullopt;
        const std::vector<Engine::Graphic*> order = _ui->GraphicsInDrawOrder();
        std::ptrdiff_t best = -1;
        for (size_t i = 0; i < matches.size(); ++i) {
            const auto at = std::find(order.begin(), order.end(), matches[i]);
            const std::ptrdiff_t rank = at == order.end() ? -1 : at - order.begin();
            if (!found || rank > best) {
                best = rank;
                found = matchPoints[i];
            }
        }
        return found;
    }

    std::vector<SimAction> _actions;
    Engine::UiSystem* _ui;
    size_t _next = 0;
    std::optional<double> _t0, _waitUntil;
    bool _releasePending = false;
    Engine::Vector2 _pressAt{0.f};
    std::string _error;
};

// One line of where the memory went, for the memory benchmark (bench/peak-memory): the process's peak
// and current resident memory from /proc/self/status, what the heap holds, the pixels images still keep
// on the CPU and what the renderer holds on the GPU (on a software driver, also the process's own).
void PrintMemory(const Engine::GLRenderer& renderer) {
    std::map<std::string, double> status;
    std::ifstream file("/proc/self/status");
    for (std::string line; std::getline(file, line);) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string key = line.substr(0, colon);
        if (key == "VmHWM" || key == "VmRSS" || key == "RssAnon" || key == "RssFile")
            status[key] = std::strtod(line.c_str() + colon + 1, nullptr) / 1024.0;  // kB to MB
    }
    double heap = 0.0;
#ifdef __GLIBC__
    const struct mallinfo2 info = mallinfo2();
    heap = static_cast<double>(info.uordblks + info.hblkhd) / 1048576.0;
#endif
    std::size_t pixels = 0;
    for (const auto& [name, image] : Engine::ImageRegistry::Shared().All())
        if (image) pixels += image->Rgba.capacity();
    const Engine::GpuMemory gpu = renderer.Memory();
    const auto mb = [](std::size_t bytes) { return static_cast<double>(bytes) / 1048576.0; };
    std::printf("memory: peak_rss_mb=%.1f rss_mb=%.1f anon_mb=%.1f file_mb=%.1f heap_mb=%.1f cpu_pixels_mb=%.1f "
                "atlas_mb=%.1f atlas_used_mb=%.1f textures_mb=%.1f targets_mb=%.1f\n",
                status["VmHWM"], status["VmRSS"], status["RssAnon"], status["RssFile"], heap, mb(pixels), mb(gpu.Atlas),
                mb(gpu.AtlasUsed), mb(gpu.Textures), mb(gpu.Targets));
}

}  // namespace

const char* GameUsage() {
    return "usage: corvane [--data-dir DIR] [--level N] [--seed S] [--size WxH]\n"
           "               [--screenshot FILE [--frames N] [--probe FILE]] [--frame-stats N] [--exit-when-interactive]\n"
           "               [--play \"ACTIONS\"] [--trace FILE]\n"
           "  --data-dir DIR          where the save and settings live (default: the user's data folder)\n"
           "  --level N               start at level N\n"
           "  --seed S                seed of the game's random source\n"
           "  --size WxH              the window's size in pixels (default 540x960; each side at least 64)\n"
           "  --screenshot FILE       render --frames N frames (default 120), write a PNG and exit\n"
           "  --frames N              with --screenshot: how many frames to render before the picture\n"
           "  --probe FILE            with --screenshot: also write where the board's parts are on screen (JSON)\n"
           "  --frame-stats N         play N frames and print the game's CPU time per frame (and the\n"
           "                          frames over 2 ms), the frames drawn and those skipped because\n"
           "                          nothing changed, then a line of where the memory went\n"
           "  --exit-when-interactive print the milliseconds until the board takes taps and, on a second\n"
           "                          line, how they were spent (startup: loading=... services=... advert=...\n"
           "                          board=... in ms), then exit (exit 2, the reason on stderr, when the\n"
           "                          board cannot be built)\n"
           "  --play \"ACTIONS\"        play corvane-sim's action script through presses on the screen; also\n"
           "                          'ui NAME': press the visible button whose object name or label is NAME\n"
           "                          (any case; WellDone, Close, PlayOn, FreeRevive, TryAgain, Use, WatchAd,\n"
           "                          Sort, Shuffle, Helicopter, Settings, Challenge, Claim, Sound, Vibrate,\n"
           "                          ExitPlay, Shop, Next, Prev, Buy_<Pack>, Buy, Cancel, Restore, and over\n"
           "                          the consent form or an advert Consent, Do not consent, Manage options,\n"
           "                          CloseAd), right after the action before it; 'background' and\n"
           "                          'foreground': the game leaves and comes back to the foreground (the\n"
           "                          window's focus), whatever is on screen\n"
           "  --trace FILE            write corvane-sim's JSON-lines events, plus screen {name},\n"
           "                          popup {name, board} and save {Level, Gold, Sort, Shuffle, Helicopter},\n"
           "                          service {name, phase}, loading {value}, analytics {phase: queued|acknowledged}\n"
           "  --services URL          the service backend (default: CORVANE_SERVICES, else one embedded in the game)\n"
           "  --services-scenario FILE  how the embedded backend behaves (default: everything answers)\n"
           "  --content DIR           a content build (corvane-content build) the embedded backend serves;\n"
           "                          the loading screen offers its optional scenery (Download, NotNow)\n";
}

std::optional<GameOptions> ParseGameOptions(int argc, char** argv, std::string& error, bool& help) {
    GameOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        auto value = [&](const char* name) -> std::optional<std::string> {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        long long n = 0;
        if (flag == "--help" || flag == "-h") {
            help = true;
            return o;
        } else if (flag == "--data-dir") {
            auto v = value("--data-dir");
            if (!v) return std::nullopt;
            o.DataDir = *v;
        } else if (flag == "--level" || flag == "--frames" || flag == "--frame-stats" || flag == "--seed") {
            auto v = value(flag.c_str());
            if (!v) return std::nullopt;
            if (!ParseInt(*v, n) || n < (flag == "--seed" ? 0 : 1)) {
                error = flag + ": expected a positive whole number, got '" + *v + "'";
                return std::nullopt;
            }
            if (flag == "--level") o.Level = static_cast<int>(n);
            if (flag == "--frames") o.Frames = static_cast<int>(n);
            if (flag == "--frame-stats") o.FrameStats = static_cast<int>(n);
            if (flag == "--seed") o.Seed = static_cast<std::uint64_t>(n);
        } else if (flag == "--screenshot") {
            auto v = value("--screenshot");
            if (!v) return std::nullopt;
            o.Screenshot = *v;
        } else if (flag == "--exit-when-interactive") {
            o.ExitWhenInteractive = true;
        } else if (flag == "--probe") {
            auto v = value("--probe");
            if (!v) return std::nullopt;
            o.Probe = *v;
        } else if (flag == "--services" || flag == "--services-scenario" || flag == "--content") {
            auto v = value(flag.c_str());
            if (!v) return std::nullopt;
            if (flag == "--services") o.Services = *v;
            if (flag == "--services-scenario") o.ServicesScenario = *v;
            if (flag == "--content") o.Content = *v;
        } else if (flag == "--trace") {
            auto v = value("--trace");
            if (!v) return std::nullopt;
            o.Trace = *v;
        } else if (flag == "--play") {
            auto v = value("--play");
            if (!v) return std::nullopt;
            o.Play = *v;
        } else if (flag == "--size") {
            auto v = value("--size");
            if (!v) return std::nullopt;
            const size_t x = v->find('x');
            long long w = 0, h = 0;
            if (x == std::string::npos || !ParseInt(v->substr(0, x), w) || !ParseInt(v->substr(x + 1), h) || w < 64 ||
                h < 64) {
                error = "--size: expected WIDTHxHEIGHT, got '" + *v + "'";
                return std::nullopt;
            }
            o.Width = static_cast<int>(w);
            o.Height = static_cast<int>(h);
        } else {
            error = "unknown flag '" + flag + "'";
            return std::nullopt;
        }
    }
    if (!o.Screenshot && o.Frames != 0) {
        error = "--frames counts the frames before a screenshot: it needs --screenshot FILE";
        return std::nullopt;
    }
    if (!o.Screenshot && o.Probe) {
        error = "--probe describes a screenshot: it needs --screenshot FILE";
        return std::nullopt;
    }
    if (o.Screenshot && o.Frames == 0) o.Frames = 120;
    return o;
}

int RunGame(const GameOptions& o) {
    if (o.DataDir) Engine::Storage::SetDataDirectory(*o.DataDir);
    Engine::Random::Shared().Seed(o.Seed ? *o.Seed : static_cast<std::uint64_t>(Clock::now().time_since_epoch().count()));

    std::optional<std::vector<SimAction>> script;
    if (o.Play) {
        std::string error;
        script = ParseSimActions(*o.Play, "--play", false, error);
        if (!script) {
            std::fprintf(stderr, "corvane: %s\n", error.c_str());
            return 2;
        }
    }
    // Measured and scripted runs use a virtual 1/60 s clock: the same frames whatever the machine.
    const bool virtualClock = o.Screenshot || o.FrameStats > 0 || o.Play;

    Engine::WindowSettings ws;
    ws.Width = o.Width;
    ws.Height = o.Height;
    ws.MaxFps = virtualClock ? 0 : (Engine::FrameRate::TargetFrameRate > 0 ? Engine::FrameRate::TargetFrameRate : 60);
    std::string error;
    auto window = Engine::Window::Create(ws, &error);
    if (!window) {
        std::fprintf(stderr, "corvane: cannot open a window: %s\n", error.c_str());
        return 1;
    }
    Engine::GLRendererSettings renderSettings;
    renderSettings.DropUploadedPixels = true;  // the art lives on the GPU once drawn
    auto renderer = Engine::GLRenderer::Create(renderSettings, &error);
    if (!renderer) {
        std::fprintf(stderr, "corvane: cannot start the renderer: %s\n", error.c_str());
        return 1;
    }
    struct FileCloser {
        void operator()(std::FILE* f) const {
            if (f) std::fclose(f);
        }
    };
    std::unique_ptr<std::FILE, FileCloser> traceFile;
    if (o.Trace) {
        traceFile.reset(std::fopen(o.Trace->string().c_str(), "w"));
        if (!traceFile) {
            std::fprintf(stderr, "corvane: %s: cannot be written\n", o.Trace->string().c_str());
            return 2;
        }
    }
    TraceWriter trace(traceFile.get());
    int logSink = -1;
    if (traceFile) {
        using nlohmann::ordered_json;
        logSink = Engine::Log::AddSink([&trace](Engine::LogLevel level, std::string_view text) {
            trace.Write("log", {{"level", Engine::LogLevelName(level)}, {"text", std::string(text)}});
        });
        Morrow::Firebase::FirebaseManager::SetObserver([&trace](const std::string& name, const Platform::AnalyticsParams& params) {
            ordered_json p = ordered_json::object();
            for (const auto& [key, value] : params) {
                if (const auto* text = std::get_if<std::string>(&value)) {
                    p[key] = *text;
                } else {
                    p[key] = std::get<double>(value);
                }
            }
            trace.Write("analytics", {{"name", name}, {"params", p}});
        });
        Vibration::SetObserver([&trace](std::int64_t ms) { trace.Write("vibrate", {{"ms", ms}}); });
        BoardEvents::Add(&trace);
        // Start-up, service and analytics events go into the same trace.
        Morrow::ServiceTrace::SetSink(
            [&trace](const std::string& type, const nlohmann::ordered_json& fields) { trace.Write(type, fields); });
        Pemmel::GUI::ScreenEvents& screens = Pemmel::GUI::ScreenEvents::Listener();
        screens.OnScreen = [&trace](const std::string& name) {
            // The board's level_ready names the level the play screen was opened for.
            if (auto* gm = GameManager::Instance(); gm && gm->GameModel()) trace.SetLevelNumber(gm->GameModel()->CurLevel() + 1);
            trace.Write("screen", {{"name", name}});
        };
        screens.OnPopup = [&trace](const std::string& name, const int board) {
            trace.Write("popup", {{"name", name}, {"board", board < 0 ? ordered_json(nullptr) : ordered_json(board)}});
        };
        screens.OnMessage = [&trace](const std::string& text) { trace.Write("message", {{"text", text}}); };
        screens.OnEnd = [&trace](const bool isWin) { trace.Write("end", {{"result", isWin ? "win" : "lose"}}); };
        Game::Domain::GameModel::SetSaveObserver([&trace](const Game::Domain::GameData& data) {
            trace.Write("save", {{"Level", data.Level},
                                 {"Gold", data.Gold.Value},
                                 {"Sort", data.Sort.Value},
                                 {"Shuffle", data.Shuffle.Value},
                                 {"Helicopter", data.Helicopter.Value}});
        });
    }
    Engine::MixerAudio audio;
    audio.Open();  // silent when there is no audio device
    Vibration::SetVibrator(std::make_shared<Platform::HapticVibrator>());
    Art::RegisterAll(Engine::ImageRegistry::Shared());  // each picture is drawn when first shown
#ifdef __GLIBC__
    malloc_trim(0);  // the clips' scratch goes back to the system
#endif

    GameServices services;
    {
        ServiceOptions so;
        so.Url = o.Services;
        so.ScenarioFile = o.ServicesScenario;
        so.ContentDir = o.Content;
        services.Start(so);
    }
    int exitCode = 0;
    {
        Engine::World world;
        Engine::UiSystem ui(world);
        Engine::EventSystem events(ui);
        Engine::PointerQueue pointers;

        // The game's services, as start-up makes them.
        Engine::GameObject* managerObject = world.CreateGameObject("GameManager");
        managerObject->SetActive(false);
        GameManager* gameManager = managerObject->AddComponent<GameManager>();
        gameManager->RunStartUp = true;
        // Start-up's one deadline counts from the process's start: the player's wait.
        gameManager->StartUpClock = [start = o.ProcessStart] { return std::chrono::duration<double>(Clock::now() - start).count(); };
        managerObject->SetActive(true);
        if (o.Level && gameManager->GameModel()) gameManager->GameModel()->GameData().Level = *o.Level - 1;
        SoundManager* soundManager = world.CreateGameObject("SoundManager")->AddComponent<SoundManager>();
        if (traceFile) soundManager->OnEffectPlayed = [&trace](SoundFXID id) { trace.Write("sound", {{"id", SoundFXIDName(id)}}); };
        services.CreateObjects(world);
        PoolManager::Instance();

        Pemmel::GUI::UiTemplates::CreateUiRoot(world);
        // Start-up loads the board scene over its first frames; a layout that cannot be read stops here.
        Engine::LoadError loadError;
        if (!MainGameScene::Register(world, &loadError)) {
            std::fprintf(stderr, "corvane: %s\n", loadError.Text().c_str());
            services.DiscardRun();
            return 2;
        }
        if (SoundManager* sound = SoundManager::Instance()) {
            sound->IsSoundOn = [gm = Engine::Ref<GameManager>(gameManager)] {
                return !gm || !gm->GameModel() || gm->GameModel()->IsSoundOn();
            };
            const bool on = !gameManager->GameModel() || gameManager->GameModel()->IsSoundOn();
            sound->SetSoundVolume(on ? 1.f : 0.f);
            sound->SetMusicVolume(on ? 1.f : 0.f);
        }

        events.OnWorldPress.AddListener([&world](Engine::Vector2 p) {
            if (auto* touch = world.FindObjectOfType<UITouchHandler>()) touch->OnPointerDown(p);
        });
        events.OnWorldRelease.AddListener([&world](Engine::Vector2) {
            if (auto* touch = world.FindObjectOfType<UITouchHandler>()) touch->OnPointerUp();
        });
        world.SetInputHook([&] { events.Process(pointers); });
        // On the real clock a board left alone comes to rest three seconds after the last touch once
        // nothing on it moves; measured and scripted runs never rest, so their frames stay as they were.
        if (!virtualClock)
            world.SetRestAfter(3.0, [] {
                LevelManager* lm = LevelManager::Instance();
                return lm && !BoardQuery::Settled(*lm);
            });

        Engine::DrawList2D drawList;
        Clock::duration renderTime{};
        // A frame whose picture did not change is neither drawn nor presented; the world still steps.
        Engine::FramePacer pacer;
        bool forceDraw = true;
        // Start-up waits on work outside the frames (the services answer in real time): on the virtual
        // clock a frame left undrawn would race through it, so there frames are left undrawn only once
        // start-up is over, and only in measured runs; screenshots and scripts draw every frame.
        const bool measured = o.FrameStats > 0 && !o.Screenshot;
        double uiMs = 0.0;  // building the UI's draw list and the frame's signature: the game's own work
        world.SetRenderHook([&] {
            const auto t0 = Clock::now();
            const int w = window->DrawableWidth(), h = window->DrawableHeight();
            // A full-screen advert's backdrop is opaque: the board behind it is not drawn.
            Engine::Camera* camera = GameServices::AdvertShown() ? nullptr : Engine::Camera::Main();
            if (camera) {
                // The renderer would set these while drawing; presses need them on skipped frames too.
                camera->PixelWidth = static_cast<float>(w);
                camera->PixelHeight = static_cast<float>(h);
            }
            ui.SetScreenSize(static_cast<float>(w), static_cast<float>(h));
            drawList.Clear();
            ui.Render(drawList);
            Engine::FrameSignature signature(w, h);
            if (camera) signature.AddWorld(world, *camera);
            signature.AddList(drawList);
            signature.AddAnimating(renderer->Animating());
            const bool maySkip = !virtualClock || (measured && gameManager->IsStartUpFinished());
            const bool draw = pacer.Decide(signature, forceDraw || !maySkip);
            forceDraw = false;
            uiMs = Ms(Clock::now() - t0);
            if (draw) {
                renderer->BeginFrame(w, h);
                if (camera) renderer->DrawWorld(world, *camera);
                renderer->DrawList(drawList);
                renderer->EndFrame();
            }
            renderTime = Clock::now() - t0;
        });

        // Start-up (GameManager) brings the services up, loads the board scene and then goes to the
        // main screen, which passes on to the play screen of the saved level.

        std::optional<ScriptedPlayer> player;
        if (script) player.emplace(*script, ui);
        if (player && traceFile) player->OnAction = [&trace](const SimAction& a) { trace.Write("action", {{"text", a.Text}}); };
        if (player && traceFile)
            player->OnHint = [&trace](const int car) {
                trace.Write("hint", {{"car", car >= 0 ? nlohmann::ordered_json(car) : nlohmann::ordered_json()}});
            };

        std::vector<double> updateMs, renderMs, totalMs, drawCalls;
        std::optional<std::size_t> interactiveFrame;  // the first frame counted once the board takes taps
        auto last = Clock::now();
        [[maybe_unused]] long lastTrim = -1000;
        bool startNoticeShown = false;
        long shotFrames = 0;  // frames that count toward --frames
        for (long frame = 0;; ++frame) {
            const Engine::WindowEvents we = window->PollEvents(pointers);
            if (we.Quit) break;
            if (we.Resized || we.Exposed) forceDraw = true;
            // The window's focus is the game's foreground; runs on the virtual clock take theirs
            // from the script alone, so they never depend on where the pointer of the desktop is.
            if (!virtualClock)
                for (const bool focused : we.FocusChanges)
                    world.Application().Set(focused ? Engine::AppState::Foreground : Engine::AppState::Background);
            if (player) player->Frame(world, pointers);
            if (!pointers.Empty() || we.BackPresses > 0 || !we.FocusChanges.empty() || we.Resized) world.NoteInput();

            const auto now = Clock::now();
            const float dt = virtualClock ? 1.f / 60.f : static_cast<float>(std::chrono::duration<double>(now - last).count());
            last = now;
            const auto stepStart = Clock::now();
            world.Step(dt);
            const auto stepTime = Clock::now() - stepStart;
            audio.Update();

            if (o.FrameStats > 0 && !GameServices::AdvertShown() && !GameServices::ConsentFormShown()) {
                // The game's own CPU time: the frame minus what the GL driver spends inside our calls
                // is what the renderer reports as its own collection time, plus the UI's draw list
                // and the frame's signature. A frame left undrawn costs the renderer nothing.
                const double render = uiMs + (pacer.LastDrawn() ? renderer->Stats().CollectMilliseconds : 0.0);
                const double update = Ms(stepTime - renderTime);
                updateMs.push_back(update);
                renderMs.push_back(render);
                totalMs.push_back(update + render);
                drawCalls.push_back(static_cast<double>(renderer->Stats().DrawCalls));
                if (!interactiveFrame) {
                    const LevelManager* lm = LevelManager::Instance();
                    if (lm && UITouchHandler::EnabledTouch && !lm->IsSettingUp() && gameManager->IsStartUpFinished())
                        interactiveFrame = totalMs.size() - 1;
                }
                if (static_cast<int>(totalMs.size()) >= o.FrameStats) break;
            }
            // What went wrong at start-up is shown once the play screen is up: a board that could
            // not be built names the file and the field (the board may have refused it before any
            // screen could show it); else a save that could be neither read nor kept aside is left
            // alone, and the player hears why nothing is being saved.
            if (!startNoticeShown && ScreenPlayLocator::Get()) {
                startNoticeShown = true;
                const Game::Domain::GameModel* model = gameManager->GameModel();
                const LevelManager* lm = LevelManager::Instance();
                if (lm && !lm->RefusalText().empty()) {
                    BoardEvents::ShowMessage(lm->RefusalText());
                } else if (model && !model->SaveNotice().empty()) {
                    BoardEvents::ShowMessage(model->SaveNotice(), 6.f);
                }
            }
            if (o.ExitWhenInteractive) {
                LevelManager* lm = LevelManager::Instance();
                // A board that cannot be built never takes taps: say why instead of waiting for ever.
                if (lm && !lm->RefusalText().empty()) {
                    std::fprintf(stderr, "corvane: %s\n", lm->RefusalText().c_str());
                    exitCode = 2;
                    services.DiscardRun();  // a game that could not start leaves the data folder as it found it
                    break;
                }
                if (lm && UITouchHandler::EnabledTouch && !lm->IsSettingUp() && gameManager->IsStartUpFinished()) {
                    const double total = Ms(Clock::now() - o.ProcessStart);
                    std::printf("interactive after %.0f ms\n", total);
                    // How it was spent; the four parts add up to the figure above. loading: the
                    // process and the game's own loading; services: the wait for services after it;
                    // advert: the player's time under the launch's advert (or the consent form or
                    // the scenery's offer); board: from the loading screen's end to taps.
                    const GameManager::StartUpTimes& t = gameManager->Times();  // seconds since the process started
                    const double loading = 1000.0 * (t.LoadingDone - t.CoveredBeforeLoadingDone);
                    const double waited = std::max(0.0, 1000.0 * (t.LeftLoading - t.LoadingDone - (t.Covered - t.CoveredBeforeLoadingDone)));
                    const double advert = 1000.0 * t.Covered;
                    const double board = std::max(0.0, total - loading - waited - advert);
                    std::printf("startup: loading=%.0f services=%.0f advert=%.0f board=%.0f\n", loading, waited, advert, board);
                    break;
                }
            }
            // A script that cannot go on ends the run before any picture is taken.
            if (player && !player->Error().empty()) {
                std::fprintf(stderr, "corvane: %s\n", player->Error().c_str());
                exitCode = 2;
                break;
            }
            // The picture's frames are the game's own: a frame under an advert or the consent form
            // does not count once start-up has finished or waits for it, while the script still
            // waits for it to go or, without a script, under an advert (the launch's app-open
            // advert); loading under it counts as loading. What the script's last action brought
            // up (a rewarded video, the app-open advert on return) is pictured. The consent form is
            // not waited for without a script: only a press answers it.
            const bool advert = GameServices::AdvertShown();
            const bool held = gameManager->IsStartUpFinished() || gameManager->IsHeldByCover();
            const bool scriptWaits = player && !player->Done() && (advert || GameServices::ConsentFormShown());
            if (!(held && (scriptWaits || (!player && advert)))) ++shotFrames;
            if (o.Screenshot && shotFrames >= o.Frames && (!player || player->Done()) && (player || !advert)) {
                Engine::Image image;
                if (!renderer->ReadPixels(image) || !Engine::Screenshot::WritePng(image, o.Screenshot->string(), &error)) {
                    std::fprintf(stderr, "corvane: screenshot failed: %s\n", error.c_str());
                    exitCode = 1;
                }
                if (Engine::Camera* camera = Engine::Camera::Main(); o.Probe && camera) {
                    std::ofstream probe(*o.Probe);
                    probe << BoardView::Describe(world, *camera).dump(1) << "\n";
                    if (!probe) {
                        std::fprintf(stderr, "corvane: cannot write %s\n", o.Probe->string().c_str());
                        exitCode = 1;
                    }
                }
                break;
            }
#ifdef __GLIBC__
            // Art uploaded this frame has given up its pixels: hand that memory back (not more than
            // once a second, and only when something was uploaded).
            if (pacer.LastDrawn() && renderer->Stats().TextureUploads > 0 && frame - lastTrim >= 60) {
                malloc_trim(0);
                lastTrim = frame;
            }
#endif
            if (pacer.LastDrawn()) {
                window->Present();
            } else if (virtualClock) {
                // Measured and scripted runs go as fast as they can, drawn or not.
            } else if (const double wait = pacer.IdleWait(world, window->FramePeriod()); wait > window->FramePeriod()) {
                // Nothing moves: wait for the next event or the next timer. When one comes after a long
                // wait, the time slept goes by in a frame of its own before the event's, so what the
                // event starts begins from its first frame rather than a quarter of a second in.
                window->WaitForEvent(wait);
                const double slept = std::chrono::duration<double>(Clock::now() - last).count();
                const double period = window->FramePeriod();
                if (slept > 2.0 * period) {
                    world.Step(static_cast<float>(slept - period));
                    audio.Update();
                    last = Clock::now() - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period));
                    if (pacer.LastDrawn()) window->Present();
                }
            } else {
                window->Pace();
            }
        }
        GameManager::WaitForPurchaseWork(2.0);
        services.Shutdown();

        if (o.FrameStats > 0) {
            std::printf("frame-stats: frames=%zu update_p50_ms=%.3f update_p99_ms=%.3f render_p50_ms=%.3f "
                        "render_p99_ms=%.3f total_p50_ms=%.3f total_p99_ms=%.3f draw_calls_p50=%.0f draw_calls_max=%.0f\n",
                        totalMs.size(), Percentile(updateMs, 0.5), Percentile(updateMs, 0.99), Percentile(renderMs, 0.5),
                        Percentile(renderMs, 0.99), Percentile(totalMs, 0.5), Percentile(totalMs, 0.99),
                        Percentile(drawCalls, 0.5), Percentile(drawCalls, 1.0));
            // Frames over the 2 ms budget of the game's own CPU time, and the slowest.
            const auto over = std::count_if(totalMs.begin(), totalMs.end(), [](double ms) { return ms > 2.0; });
            std::printf("frame-stats: over_2ms=%ld total_max_ms=%.3f\n", static_cast<long>(over), Percentile(totalMs, 1.0));
            // The same once the board took taps: play, without start-up and the level's set-up.
            const std::vector<double> playing(totalMs.begin() + static_cast<std::ptrdiff_t>(interactiveFrame.value_or(totalMs.size())),
                                              totalMs.end());
            const auto over4 = std::count_if(playing.begin(), playing.end(), [](double ms) { return ms > 4.0; });
            std::printf("frame-stats: interactive frames=%zu total_p50_ms=%.3f total_p99_ms=%.3f total_max_ms=%.3f over_4ms=%ld\n",
                        playing.size(), Percentile(playing, 0.5), Percentile(playing, 0.99), Percentile(playing, 1.0),
                        static_cast<long>(over4));
            // Frames whose picture changed and were drawn, and those that showed nothing new.
            std::printf("frame-stats: drawn=%ld skipped=%ld\n", pacer.Drawn(), pacer.Skipped());
            PrintMemory(*renderer);
        }
    }
    renderer.reset();  // before the window and its GL context
    audio.Close();
    if (traceFile) {
        // The trace ends with the run: nothing the teardown does is reported.
        Engine::Log::RemoveSink(logSink);
        Morrow::Firebase::FirebaseManager::SetObserver(nullptr);
        Vibration::SetObserver(nullptr);
        BoardEvents::Remove(&trace);
        Pemmel::GUI::ScreenEvents::Listener() = {};
        Morrow::ServiceTrace::SetSink(nullptr);
        Game::Domain::GameModel::SetSaveObserver(nullptr);
    }
    return exitCode;
}
