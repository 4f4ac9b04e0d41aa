/*
 * Reads and checks the level and trace paths first, then hooks a trace writer into the log,
 * analytics, vibration, sound and board events, builds a world, and steps it frame by frame until
 * a stop condition holds. Control is split between two places that share local variables: the
 * input hook feeds script actions into the world during a step, and the main loop looks at the
 * outcome after the step. The headless screen's Result links them, since the stop tests, the
 * continue and retry actions and the exit code depend on it. The hooks are static and refer to
 * locals of Run, so they have to be taken down again before it returns.
 */
#include "tools/corvane-sim/SimRunner.h"

#include "app/Screens/PlayHint.h"
#include "tools/solver/HintSearch.h"
#include "app/Domain/GameModel.h"
#include "engine/Settings.h"
#include "app/GameManager.h"
#include "board/IScreenPlay.h"
#include "board/BoardEvents.h"
#include "board/GameConfig.h"
#include "board/LevelConfig.h"
#include "board/LevelManager.h"
#include "board/BoardQuery.h"
#include "board/MainGameScene.h"
#include "board/ParkingSlotController.h"
#include "board/TunnelController.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "monetization/FirebaseManager.h"
#include "monetization/MAXManager.h"
#include "platform/MemoryAnalyticsClient.h"
#include "services/SoundManager.h"
#include "services/Vibration.h"
#include "tools/corvane-sim/HeadlessScreenPlay.h"
#include "tools/corvane-sim/SimAdClient.h"
#include "tools/corvane-sim/Trace.h"
#include "vehicles/CarController.h"
#include "vehicles/CustomerController.h"
#include "vehicles/CustomerLineController.h"
#include "vehicles/UITouchHandler.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

using nlohmann::ordered_json;

namespace {

constexpr float kFrameSeconds = 1.f / 60.f;
// A run that never ends on its own stops here (an hour of game time).
constexpr double kLongestRun = 3600.0;
// Once the script is done, this long without anything moving means nothing more will happen.
constexpr double kIdleSeconds = 3.0;

// Rounds to three decimals so that float noise stays out of the state file: 1.23456 gives 1.235. A
// value such as -0.0004 rounds to negative zero, which compares equal to 0.0 and is therefore
// replaced by the plain zero.
double Rounded(float v) {
    const double r = std::round(static_cast<double>(v) * 1000.0) / 1000.0;
    return r == 0.0 ? 0.0 : r;  // no "-0.0"
}


// Settled, and nothing at all moves: no car leaving, no passenger walking, no advert on screen.
bool Quiet(const LevelManager& levelManager, const Morrow::MAX::MAXManager* ads) {
    // Settled is the weaker test that lets the next bare action run; the checks below add what may
    // still go on after it, so that the idle countdown in Run starts only when the board has come
    // to rest. A null `ads` just skips the advert check.
    if (!BoardQuery::Settled(levelManager)) return false;
    if (ads && ads->Client() && ads->Client()->IsShowing()) return false;
    for (const CarController* car : levelManager.Cars()) {
        // Cars that are off the board are skipped, so their state can't keep a finished run from
        // going idle.
        if (!car || !car->GetGameObject().ActiveInHierarchy()) continue;
        if (car->IsMoving()) return false;
        for (const CustomerController* c : car->Customers())
            if (c->GetCustomerState() == CustomerState::MovingToCar) return false;
    }
    return true;
}

// Reads the live board, so it must be called while the world still exists. The ordered JSON type
// keeps the keys in the order they are written here, which keeps two state files comparable line
// by line.
ordered_json StateSnapshot(const LevelManager& levelManager, const std::optional<bool>& result) {
    ordered_json cars = ordered_json::array();
    const std::vector<CarController*> list = levelManager.Cars();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const CarController* car = list[i];
        // A null entry is left out, but `index` is still the position in the full list, so the
        // number in the file is the one that `tap car I` expects.
        if (!car) continue;
        const Engine::Vector3 p = car->GetTransform().Position();
        // Counts the passengers already in their seats, while "claimed" below takes the car's
        // whole passenger list. With claimed 4 and seated 3, one passenger belongs to the car but
        // isn't sitting in it yet.
        int seated = 0;
        for (const CustomerController* c : car->Customers())
            if (c->GetCustomerState() == CustomerState::SittingOnCar) ++seated;
        cars.push_back({{"index", static_cast<int>(i)},
                        {"same_as", TraceWriter::CarRef(car)},
                        {"type", CarTypeName(car->GetCarType())},
                        {"colour", ColorTypeName(car->GetColorType())},
                        {"state", CarController::CarStateName(car->Car_State())},
                        {"on_board", car->GetGameObject().ActiveInHierarchy()},
                        {"position", {Rounded(p.x), Rounded(p.y), Rounded(p.z)}},
                        {"seats", car->MaxCustomer()},
                        {"claimed", static_cast<int>(car->Customers().size())},
                        {"seated", seated}});
    }
    ordered_json slots = ordered_json::array();
    for (const ParkingSlotController* slot : levelManager.ParkingSlots()) {
        if (!slot) continue;
        slots.push_back({{"open", slot->IsUnlocked()},
                         {"occupied", slot->IsOccupied()},
                         {"car", TraceWriter::CarRef(slot->GetCarController())}});
    }
    ordered_json tunnels = ordered_json::array();
    const std::vector<TunnelController*> tunnelList = levelManager.Tunnels();
    for (std::size_t i = 0; i < tunnelList.size(); ++i) {
        const TunnelController* tunnel = tunnelList[i];
        if (!tunnel) continue;
        ordered_json remaining = ordered_json::array();
        // In the colours the cars will have when they come out (the level's remapping applied).
        for (const TunnelData::TunnelCar& car : tunnel->TunnelCarsRemaining())
            remaining.push_back({{"type", CarTypeName(car.CarType)},
                                 {"colour", ColorTypeName(levelManager.GetColorTypeFromRandomMapping(car.ColorType))}});
        tunnels.push_back({{"index", static_cast<int>(i)},
                           {"remaining", remaining},
                           {"waits_for", TraceWriter::CarRef(tunnel->CurrentCar())},
                           {"blocked_by", TraceWriter::CarRef(tunnel->BlockingCar())}});
    }
    // Stays null on a board without a VIP slot, which a reader can tell apart from a slot that
    // exists with "shown" false.
    ordered_json vip = nullptr;
    if (const ParkingSlotController* slot = levelManager.VipParkingSlot())
        vip = {{"shown", slot->GetGameObject().ActiveSelf()},
               {"occupied", slot->IsOccupied()},
               {"car", TraceWriter::CarRef(slot->GetCarController())}};
    ordered_json line = ordered_json::array();
    if (const CustomerLineController* l = levelManager.GetCustomerLineController())
        for (const CustomerController* c : l->Customers()) line.push_back(ColorTypeName(c->GetColorType()));
    // "result" has three outcomes: "win", "lose", or null when the run stopped before the level
    // was decided.
    return {{"result", result ? ordered_json(*result ? "win" : "lose") : ordered_json(nullptr)},
            {"cars", cars},
            {"slots", slots},
            {"tunnels", tunnels},
            {"vip", vip},
            {"line", line}};
}

// Lets a unique_ptr own the C file handle, so the trace file is closed on whichever path leaves
// Run.
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};

}  // namespace

// Up to the creation of the trace writer a failure can return at once, because no static hook is
// set yet. After that, failures are stored in exitCode and the code runs on to the shared clean-up
// at the end; a return in between would leave hooks pointing at destroyed locals.
int SimRunner::Run() {
    const SimOptions& o = _options;

    // ---- the level, before anything is built, so bad input never starts a board
    std::shared_ptr<const LevelConfig> fileLevel;
    if (o.LevelFile) {
        std::vector<std::string> problems;
        fileLevel = LevelConfig::ReadFile(*o.LevelFile, problems);
        if (!fileLevel) {
            for (const std::string& p : problems) std::cerr << "corvane-sim: " << *o.LevelFile << ": " << p << "\n";
            return BadInput;
        }
    }

    // Declared before the trace writer that uses it, so it is destroyed after it. Without --trace
    // the pointer stays null and the writer is built on a null file.
    std::unique_ptr<std::FILE, FileCloser> traceFile;
    if (o.TracePath) {
        traceFile.reset(std::fopen(o.TracePath->c_str(), "w"));
        if (!traceFile) {
            std::cerr << "corvane-sim: " << *o.TracePath << ": cannot be written\n";
            return BadInput;
        }
    }
    TraceWriter trace(traceFile.get());
    HeadlessScreenPlay screen(trace);

    // --verbose only decides whether log lines reach stderr; the sink added next passes the lines
    // it gets to the trace in either case.
    Engine::Log::SetStderrEnabled(o.Verbose);
    const int logSink = Engine::Log::AddSink([&trace](Engine::LogLevel level, std::string_view text) {
        trace.Write("log", {{"level", Engine::LogLevelName(level)}, {"text", std::string(text)}});
    });
    // Seeded before the world and the level are built, so that draws from the shared generator
    // during set-up follow the seed as well.
    Engine::Random::Shared().Seed(o.Seed);
    // A run keeps nothing and depends on nothing of the device it runs on: no settings file is read
    // and no data folder is made (the player model is never loaded, so it writes nothing either).
    Engine::Settings::KeepInMemory();
    Morrow::Firebase::FirebaseManager::SetDebugLog(false);
    // Events stay in memory: a headless run writes no data folder and reaches no backend.
    Morrow::Firebase::FirebaseManager::SetClient(std::make_shared<Platform::MemoryAnalyticsClient>());
    // A parameter is taken as a string or else as a double. std::get throws for any other type, so
    // a further alternative in the parameter type needs its own branch here.
    Morrow::Firebase::FirebaseManager::SetObserver([&trace](const std::string& name, const Platform::AnalyticsParams& params) {
        ordered_json p = ordered_json::object();
        for (const auto& [key, value] : params) {
            if (const auto* s = std::get_if<std::string>(&value)) {
                p[key] = *s;
            } else {
                p[key] = std::get<double>(value);
            }
        }
        trace.Write("analytics", {{"name", name}, {"params", p}});
    });
    Vibration::SetObserver([&trace](std::int64_t ms) { trace.Write("vibrate", {{"ms", ms}}); });
    ScreenPlayLocator::Set(&screen);
    BoardEvents::Add(&trace);

    int exitCode = Undecided;
    {
        // Held by pointer so that it can be destroyed at a chosen point of the clean-up, before
        // the trace and the screen, which are declared outside this block.
        auto world = std::make_unique<Engine::World>();
        // A routine that fails (a set-up step, a serving pass) is reported in the trace like any log line.
        std::string lastTaskError;
        // Keeps the text of the latest failure, which the main loop quotes if the level's set-up
        // ends without the board becoming ready.
        world->Tasks().SetUnobservedErrorHandler([&lastTaskError](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                lastTaskError = ex.what();
            } catch (...) {
                lastTaskError = "unknown error";
            }
            Engine::Log::Error("Unobserved task error: " + lastTaskError);
        });
        Engine::LoadError error;
        std::shared_ptr<const GameConfig> config = GameConfig::Load(&error);
        if (!config) {
            std::cerr << "corvane-sim: " << error.Text() << "\n";
            exitCode = BadInput;
        }

        if (exitCode != BadInput) {
            // The game's services, as start-up would make them, with a player at the chosen level.
            Engine::GameObject* managerObject = world->CreateGameObject("GameManager");
            // The object stays inactive until the configuration and the player model are in place,
            // so the manager is never active without them. The advert manager below gets its
            // client in the same way.
            managerObject->SetActive(false);
            GameManager* gameManager = managerObject->AddComponent<GameManager>();
            gameManager->SetGameConfig(config);
            // The clock handed to the model returns the same fixed time point at each call, so
            // nothing the model derives from it depends on when the run takes place.
            auto model = std::make_unique<Game::Domain::GameModel>([] { return Game::Domain::SaveClock::time_point{}; });
            // The model counts levels from 0 and the command line from 1: --level 5 stores 4. With
            // --level-file the model stays on its first level, and the file's content is passed to
            // StartLevel instead.
            model->GameData().Level = o.Level ? *o.Level - 1 : 0;
            gameManager->SetGameModel(std::move(model));
            managerObject->SetActive(true);

            world->CreateGameObject("SoundManager")->AddComponent<SoundManager>()->OnEffectPlayed =
                [&trace](SoundFXID id) { trace.Write("sound", {{"id", SoundFXIDName(id)}}); };

            Engine::GameObject* adsObject = world->CreateGameObject("MAXManager");
            adsObject->SetActive(false);
            auto* ads = adsObject->AddComponent<Morrow::MAX::MAXManager>();
            ads->SetClient(std::make_shared<SimAdClient>(o.AdsMode == SimOptions::Ads::Watch  ? SimAdClient::Outcome::Watch
                                                         : o.AdsMode == SimOptions::Ads::Fail ? SimAdClient::Outcome::Fail
                                                                                              : SimAdClient::Outcome::None));
            adsObject->SetActive(true);

            if (!MainGameScene::Load(*world, &error)) {
                std::cerr << "corvane-sim: " << error.Text() << "\n";
                exitCode = BadInput;
            }
        }

        // With no level manager both blocks below are skipped, and exitCode keeps the value set so
        // far.
        LevelManager* levelManager = LevelManager::Instance();
        if (exitCode != BadInput && levelManager) {
            trace.SetLevelNumber(o.Level ? *o.Level : (fileLevel ? fileLevel->Level : 0));
            // The overload for a level file returns whether it succeeded. The other one is called
            // for its effect, and the comma expression then takes an empty refusal text as
            // success.
            const bool built = fileLevel ? levelManager->StartLevel(fileLevel, *o.LevelFile)
                                         : (levelManager->StartLevel(), levelManager->RefusalText().empty());
            if (!built) {
                std::cerr << "corvane-sim: " << levelManager->RefusalText() << "\n";
                exitCode = BadInput;
            }
        }

        if (exitCode != BadInput && levelManager) {
            std::optional<double> t0;
            // Only the first ready signal sets t0. If the board becomes ready again after a retry,
            // `at T` and --until SECONDS still count from that first moment.
            trace.ReadyHook = [&t0, &world] {
                if (!t0) t0 = world->Clock().GameTime;
            };
            // `next` is the script position and `waitUntil` the end of a running wait, in seconds
            // after t0. Both are changed only by the input hook and runAction; the main loop reads
            // them to see whether the script is done.
            std::size_t next = 0;
            std::optional<double> waitUntil;
            // Starts at -1, a value no frame count takes, so the first action isn't held back.
            long lastActionFrame = -1;
            // Carries an error out of the hook, which can't end the run itself: once it is set,
            // the hook does nothing more and the main loop stops after the current step.
            std::string badAction;
            const Engine::Ref<Morrow::MAX::MAXManager> ads = Morrow::MAX::MAXManager::Instance();

            // Carries out one action; `now` is in seconds after t0. The action is written to the
            // trace before it is checked, so one that is refused appears there too. Moving `next`
            // on is left to the hook.
            auto runAction = [&](const SimAction& a, double now) {
                trace.Write("action", {{"text", a.Text}});
                switch (a.Type) {
                    case SimAction::Kind::TapCar: {
                        const std::vector<CarController*> cars = levelManager->Cars();
                        // Indexes start at 0, so with 12 cars `tap car 11` is the last valid one
                        // and `tap car 12` ends the run as bad input. The list is fetched anew for
                        // each tap because cars from tunnels make it longer.
                        if (a.Index >= static_cast<int>(cars.size())) {
                            badAction = "action '" + a.Text + "': the level has " + std::to_string(cars.size()) + " cars";
                            return;
                        }
                        // A valid index whose car can't be tapped at this moment is no error: the
                        // tap has no effect, as on a real screen, and the script goes on.
                        CarController* car = cars[static_cast<std::size_t>(a.Index)];
                        // The touch handler's rule for a car it hit.
                        if (UITouchHandler::EnabledTouch && car && car->GetGameObject().ActiveInHierarchy() &&
                            car->IsInteractable())
                            car->OnTouched();
                        break;
                    }
                    case SimAction::Kind::TapSlot: {
                        const std::vector<ParkingSlotController*> slots = levelManager->ParkingSlots();
                        if (a.Index >= static_cast<int>(slots.size())) {
                            badAction = "action '" + a.Text + "': the board has " + std::to_string(slots.size()) + " slots";
                            return;
                        }
                        ParkingSlotController* slot = slots[static_cast<std::size_t>(a.Index)];
                        if (UITouchHandler::EnabledTouch && slot && slot->GetGameObject().ActiveInHierarchy()) slot->OnTouched();
                        break;
                    }
                    case SimAction::Kind::Press:
                        if (UITouchHandler* touch = world->FindObjectOfType<UITouchHandler>()) {
                            // Down and up are given in the same frame. If the world has no touch
                            // handler, the press does nothing.
                            touch->OnPointerDown({a.X, a.Y});
                            touch->OnPointerUp();
                        }
                        break;
                    case SimAction::Kind::Continue:
                        // The game offers a continue only on the board of a lost level; before that it
                        // would fill a car still on its way to its slot.
                        if (screen.Result != false) {
                            // An empty Result also differs from false, so this branch catches both
                            // a won level and one that is still undecided; only a recorded loss
                            // gets past it.
                            badAction = "action '" + a.Text + "': the level is " +
                                        (screen.Result ? "won" : "not lost") + ", so there is nothing to continue";
                            return;
                        }
                        // The old loss has to go before play resumes. If it stayed, the exit code
                        // would report it for a level that was never decided again, and a second
                        // continue would be accepted at once.
                        screen.Result.reset();
                        levelManager->PayGoldOrWatchAds();
                        break;
                    case SimAction::Kind::Retry:
                        screen.Result.reset();
                        levelManager->ResetLevel();
                        break;
                    case SimAction::Kind::Wait:
                        // Sets only the end time: `wait 2` run at 5.0 gives 7.0. The hook keeps
                        // the script on this action until then.
                        waitUntil = now + a.Seconds;
                        break;
                    case SimAction::Kind::Sort:
                        // The task is started and not awaited. A bare action that follows is held
                        // back by the hook's Settled test, whereas an `at T` action isn't.
                        levelManager->PerformSortFeature().Forget();
                        break;
                    case SimAction::Kind::Shuffle:
                        levelManager->PerformShuffleFeature().Forget();
                        break;
                    case SimAction::Kind::Helicopter:
                        levelManager->PerformHelicopterFeature().Forget();
                        break;
                    case SimAction::Kind::Hint: {
                        // The hint's own search, here and now (free of charge); its car is tapped.
                        CarController* car = Pemmel::GUI::PlayHint::SearchNow();
                        // When the search finds no car the index is -1, the trace gets a null car,
                        // and nothing is tapped.
                        const int index = car ? levelManager->IndexOfCar(car) : -1;
                        trace.Write("hint", {{"car", index >= 0 ? nlohmann::ordered_json(index) : nlohmann::ordered_json()}});
                        if (car && UITouchHandler::EnabledTouch && car->IsInteractable()) car->OnTouched();
                        break;
                    }
                    case SimAction::Kind::ChooseCar: {
                        const std::vector<CarController*> cars = levelManager->Cars();
                        if (a.Index >= static_cast<int>(cars.size())) {
                            badAction = "action '" + a.Text + "': the level has " + std::to_string(cars.size()) + " cars";
                            return;
                        }
                        CarController* car = cars[static_cast<std::size_t>(a.Index)];
                        // A tap of the touch handler, given only while the helicopter waits for a car.
                        if (levelManager->IsWaitingForHelicopterChoice() && UITouchHandler::EnabledTouch && car &&
                            car->GetGameObject().ActiveInHierarchy() && car->IsInteractable())
                            car->OnTouched();
                        break;
                    }
                    case SimAction::Kind::Ui:
                        badAction = "action '" + a.Text + "': the headless board has no screens; ui actions run in corvane --play";
                        return;
                    case SimAction::Kind::Background:
                    case SimAction::Kind::Foreground:
                        badAction = "action '" + a.Text + "': the headless board has no window; it runs in corvane --play";
                        return;
                }
            };

            // Feeds the script to the board. One call can run several `at T` actions that are due,
            // but at most one bare action, since the board has to react before it can be judged
            // settled again.
            world->SetInputHook([&] {
                // Before the board is first ready there is no time origin, so even `at 0` waits
                // for it.
                if (!t0 || !badAction.empty()) return;
                const long frame = world->Clock().FrameCount;
                while (next < o.Actions.size()) {
                    const double now = world->Clock().GameTime - *t0;
                    if (waitUntil) {
                        // The small tolerance makes up for rounding in the summed frame times: a
                        // clock that reads 1.9999999999 after 120 frames still counts as 2
                        // seconds, instead of acting one frame late.
                        if (now + 1e-9 < *waitUntil) return;
                        waitUntil.reset();
                        // The wait action is passed only here, once its time is over. The loop
                        // then goes on, so the following action may still run in this frame.
                        ++next;
                        continue;
                    }
                    const SimAction& a = o.Actions[next];
                    if (a.At) {
                        // A timed action looks at the clock alone and runs even while cars are
                        // moving. Order in the script comes first, though: in `at 10 tap car 0; at
                        // 5 tap car 1` the second tap is already overdue when its turn comes and
                        // follows in the same frame.
                        if (now + 1e-9 < *a.At) return;
                    } else if (frame == lastActionFrame || !BoardQuery::Settled(*levelManager)) {
                        // The frame test matters when a bare action follows a timed one: the board
                        // may still look settled in the frame of the tap, before its effects show.
                        return;
                    } else if (a.Type == SimAction::Kind::Hint && !HintSearch::CanSnapshot(*levelManager) &&
                               !screen.Result) {
                        return;  // the hint reads the board once every slot's car can still take passengers
                    } else if (const Morrow::MAX::MAXManager* shown = ads.Get();
                               shown && shown->Client() && shown->Client()->IsShowing()) {
                        return;  // an advert covers the board: the next tap comes once it has closed
                    }
                    runAction(a, now);
                    lastActionFrame = frame;
                    if (!badAction.empty()) return;
                    // A wait holds the script where it is until it has passed.
                    if (a.Type != SimAction::Kind::Wait) ++next;
                    if (!a.At) return;  // the board answers before the next bare action is weighed
                }
            });

            // The time since which the script has been done and the board quiet; empty while
            // either isn't so.
            std::optional<double> quietSince;
            while (true) {
                world->Step(kFrameSeconds);
                // Checked before the stop conditions, so a bad action is reported even if the
                // level was decided in the same step.
                if (!badAction.empty()) {
                    std::cerr << "corvane-sim: " << badAction << "\n";
                    exitCode = BadInput;
                    break;
                }
                // Set-up is over but the ready signal never came, so the script could never start.
                // Without this test the loop would step on until another limit ended it.
                if (!t0 && !levelManager->IsSettingUp()) {
                    std::cerr << "corvane-sim: the level could not be set up: "
                              << (lastTaskError.empty() ? std::string("no reason given") : lastTaskError) << "\n";
                    exitCode = BadInput;
                    break;
                }
                const double time = world->Clock().GameTime;
                const std::optional<bool>& result = screen.Result;
                // An empty result equals neither true nor false, so an undecided level passes all
                // three tests. With `win` a loss doesn't stop the loop, which leaves room for a
                // continue or retry in the script; with `end` or `lose` it stops right after the
                // step that leaves a loss recorded.
                if (o.UntilMode == SimOptions::Until::Win && result == true) break;
                if (o.UntilMode == SimOptions::Until::Lose && result == false) break;
                if (o.UntilMode == SimOptions::Until::End && result.has_value()) break;
                if (o.UntilMode == SimOptions::Until::Seconds) {
                    // Counts from t0 like the script does, and this mode has no idle stop: a board
                    // at rest is stepped on until the time is up.
                    if (t0 && time - *t0 + 1e-9 >= o.UntilSeconds) break;
                } else {
                    const bool scriptDone = next >= o.Actions.size() && !waitUntil;
                    if (scriptDone && Quiet(*levelManager, ads.Get())) {
                        if (!quietSince) quietSince = time;
                        // Movement before the limit clears the start time, so the quiet spell must
                        // be unbroken: quiet from 40.0 stops at 43.0, but a car that moves at 42.0
                        // starts the count afresh once it rests.
                        if (time - *quietSince >= kIdleSeconds) break;
                    } else {
                        quietSince.reset();
                    }
                }
                // Measured on the world's own clock, not from t0, so set-up time counts towards
                // the limit. It applies to --until SECONDS too.
                if (time >= kLongestRun) break;
            }
            // Both hooks refer to locals of this block, such as t0, while the world and the trace
            // live on after it, so they are cleared before those locals go away.
            world->SetInputHook(nullptr);
            trace.ReadyHook = nullptr;
            // The code tells how the level stands, not whether the --until condition was met: a
            // run with --until win that ends on a lost board returns Lost.
            if (exitCode != BadInput) exitCode = !screen.Result ? Undecided : (*screen.Result ? Won : Lost);

            // Written before the world is torn down, because the snapshot reads live objects. A
            // path that can't be opened turns even a won run into BadInput.
            if (exitCode != BadInput && o.StatePath) {
                std::ofstream state(*o.StatePath);
                if (!state) {
                    std::cerr << "corvane-sim: " << *o.StatePath << ": cannot be written\n";
                    exitCode = BadInput;
                } else {
                    state << StateSnapshot(*levelManager, screen.Result).dump(2) << "\n";
                }
            }
        }

        // The trace ends with the run: nothing the teardown does is reported.
        BoardEvents::Remove(&trace);
        ScreenPlayLocator::Set(nullptr);
        Engine::Log::RemoveSink(logSink);
        if (SoundManager* sound = SoundManager::Instance()) sound->OnEffectPlayed = nullptr;
        // Destroyed explicitly, because the task error handler refers to lastTaskError. That
        // string is declared after the world, so at the end of the block it would be destroyed
        // first, with the handler still in place.
        world.reset();
    }
    // These observers refer to the local trace writer and are static, so they would outlive it if
    // they weren't cleared before Run returns.
    Vibration::SetObserver(nullptr);
    Morrow::Firebase::FirebaseManager::SetObserver(nullptr);
    Morrow::Firebase::FirebaseManager::SetClient(nullptr);
    Engine::Log::SetStderrEnabled(true);
    return exitCode;
}
