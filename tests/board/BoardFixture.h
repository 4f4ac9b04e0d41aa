// A headless board for tests: the MainGame scene with the shipped configuration (or one a test
// brings), a player model held in memory, the sound manager, a rewarded video that behaves as told,
// a play screen and a board listener that record what they are told. Frames are stepped by hand at
// 60 per second. Shared by the board and vehicle tests.
#pragma once

#include "app/Domain/GameModel.h"
#include "app/GameManager.h"
#include "board/IScreenPlay.h"
#include "board/BoardEvents.h"
#include "board/GameConfig.h"
#include "board/LevelConfig.h"
#include "board/LevelManager.h"
#include "board/MainGameScene.h"
#include "board/ParkingSlotController.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "monetization/MAXManager.h"
#include "platform/AdClient.h"
#include "services/SoundManager.h"
#include "services/Vibration.h"
#include "support/HeadlessWorld.h"
#include "vehicles/CarController.h"
#include "vehicles/CustomerController.h"
#include "vehicles/CustomerLineController.h"
#include "vehicles/UITouchHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Car states by name in failure messages.
inline void PrintTo(CarController::CarState state, std::ostream* os) { *os << CarController::CarStateName(state); }

namespace BoardTest {

// What the board told its listener, in order.
struct BoardProbe : IBoardListener {
    // The car is kept as a bare address to compare with, not owned; it belongs to the world, so
    // read through it only while that world stands.
    struct Sent {
        int OrderIndex;
        ColorType Colour;
        const CarController* Car;
    };
    std::vector<Sent> SentPassengers;
    std::vector<std::pair<const CarController*, const Engine::GameObject*>> Bumps;
    std::vector<const CarController*> FullCars, LeftCars;
    std::vector<int> LineLengths;
    std::vector<std::string> Messages;
    std::vector<bool> Ends;
    int ReadyCount = 0;
    struct Release {
        const TunnelController* Tunnel;
        const CarController* Car;
        double Time;
    };
    std::vector<Release> TunnelReleases;
    std::vector<std::pair<std::string, std::string>> Powerups;  // name, phase
    std::vector<std::pair<std::string, double>> HelicopterPhases;

    void OnLevelReady() override { ++ReadyCount; }
    void OnCarBump(const CarController& car, const Engine::GameObject& hit) override { Bumps.emplace_back(&car, &hit); }
    void OnPassengerSent(const CustomerController&, int orderIndex, ColorType colour, const CarController& car) override {
        SentPassengers.push_back({orderIndex, colour, &car});
    }
    void OnCarFull(const CarController& car) override { FullCars.push_back(&car); }
    void OnCarLeft(const CarController& car) override { LeftCars.push_back(&car); }
    void OnLineLengthChanged(int length) override { LineLengths.push_back(length); }
    void OnMessageShown(const std::string& text) override { Messages.push_back(text); }
    void OnLevelEnd(bool isWin) override { Ends.push_back(isWin); }
    void OnTunnelRelease(const TunnelController& tunnel, const CarController& car) override {
        TunnelReleases.push_back({&tunnel, &car, Engine::Time::GameTime()});
    }
    void OnPowerup(const std::string& name, const std::string& phase) override { Powerups.emplace_back(name, phase); }
    void OnHelicopter(const std::string& phase) override { HelicopterPhases.emplace_back(phase, Engine::Time::GameTime()); }
    // When the helicopter's use last reached `phase`; negative when it never did.
    double HelicopterAt(const std::string& phase) const {
        // Searches from the newest entry back, so a phase reached twice gives its later time: with
        // a phase logged at 2.0 and again at 7.5 the answer is 7.5.
        for (auto it = HelicopterPhases.rbegin(); it != HelicopterPhases.rend(); ++it)
            if (it->first == phase) return it->second;
        return -1.0;
    }
};

struct RecordingScreen : IScreenPlay {
    std::vector<bool> Ends;
    std::vector<std::string> Messages;
    std::vector<float> MessageHideSeconds;  // per message: when it hides by itself, 0 for never
    bool MessageShown = false;  // a message without a hiding time is up
    bool FeatureButtonsAvailable = true;
    void ShowEndGamePopup(bool isWin) override { Ends.push_back(isWin); }
    void ShowMessageBox(const std::string& message) override {
        Messages.push_back(message);
        MessageHideSeconds.push_back(0.f);
        MessageShown = true;
    }
    // MessageShown is left as it was: a timed message neither raises the flag nor clears one that
    // an untimed message has raised.
    void ShowMessageBox(const std::string& message, float autoHideTime) override {
        Messages.push_back(message);
        MessageHideSeconds.push_back(autoHideTime);
    }
    void HideMessageBox() override { MessageShown = false; }
    void SetAvailableFeatureBtns(bool isAvailable) override { FeatureButtonsAvailable = isAvailable; }
};

// A rewarded video that is ready at once (unless told otherwise) and ends half a second after it is shown.
struct FakeAdClient : Platform::IAdClient {
    enum class Outcome { Watch, Fail };
    // Read when the video ends, not when it is shown, so a test may still change it while the
    // video runs.
    Outcome Result = Outcome::Watch;
    bool Ready = true;
    int Shown = 0;
    // Seconds left and the callbacks to call at the end; empty means no video is up, which
    // IsLoaded and IsShowing both rely on.
    std::optional<std::pair<float, Platform::AdCallbacks>> Showing;

    void Load(Platform::AdFormat, const Platform::AdCallbacks& callbacks) override {
        if (callbacks.OnLoaded) callbacks.OnLoaded();
    }
    bool IsLoaded(Platform::AdFormat format) const override {
        return Ready && format == Platform::AdFormat::Rewarded && !Showing;
    }
    void Show(Platform::AdFormat, const Platform::AdCallbacks& callbacks) override {
        ++Shown;
        // The callbacks are copied because the caller's reference need not outlive this call,
        // while Tick uses them half a second later.
        Showing = std::make_pair(0.5f, callbacks);
    }
    void Tick(float dt) override {
        if (!Showing) return;
        Showing->first -= dt;
        if (Showing->first > 0.f) return;
        // Copied out and cleared before the callbacks run, so a callback that asks IsShowing, or
        // shows the next video, finds this one closed and its new Showing is not wiped afterwards.
        const Platform::AdCallbacks callbacks = Showing->second;
        Showing.reset();
        // A failure reports only OnDisplayFailed: neither the reward nor the hidden callback
        // follows it.
        if (Result == Outcome::Fail) {
            if (callbacks.OnDisplayFailed) callbacks.OnDisplayFailed("failed");
            return;
        }
        if (callbacks.OnReward) callbacks.OnReward();
        if (callbacks.OnHidden) callbacks.OnHidden();
    }
    bool IsShowing() const override { return Showing.has_value(); }
};

// Level data written in tests: authored colours stay as they are (no colour mapping).
class LevelBuilder {
public:
    LevelBuilder& Car(CarType type, ColorType colour, float x, float z, float yaw = 0.f) {
        // Written as the text a level file would hold, so the board parses it on the same path:
        // Car(Slot4, Red, -2.5, -3) stores "(-2.500000, 0, -3.000000)" and a rotation of "(0,
        // 0.000000, 0)".
        _level.CarDatas.push_back({type, colour, "(" + std::to_string(x) + ", 0, " + std::to_string(z) + ")",
                                   "(0, " + std::to_string(yaw) + ", 0)"});
        return *this;
    }
    LevelBuilder& Line(std::initializer_list<ColorType> colours) {
        for (const ColorType c : colours) _level.CustomerOrder.push_back(static_cast<std::int32_t>(c));
        return *this;
    }
    LevelBuilder& Line(ColorType colour, int count) {
        // Adds to the end of the line, so chained calls queue up: Line(Red, 4).Line(Blue, 4)
        // stores four reds and then four blues.
        for (int i = 0; i < count; ++i) _level.CustomerOrder.push_back(static_cast<std::int32_t>(colour));
        return *this;
    }
    LevelBuilder& Unlocked(int slots) {
        _level.UnlockedParkingSlot = slots;
        return *this;
    }
    // A tunnel standing on (x, z), its mouth facing along yaw, with its queue (first out first).
    LevelBuilder& Tunnel(float x, float z, float yaw, std::initializer_list<TunnelData::TunnelCar> cars) {
        _level.TunnelDatas.push_back({cars, "(" + std::to_string(x) + ", 0, " + std::to_string(z) + ")",
                                      "(0, " + std::to_string(yaw) + ", 0)"});
        return *this;
    }
    LevelBuilder& Mapping(std::initializer_list<ColorType> keys) {
        int i = 0;
        // Values count up from 0 in the order given and start at 0 again on each call: {Blue, Red}
        // maps Blue to 0 and Red to 1.
        for (const ColorType k : keys) _level.ColorMapping.Add(k, i++);
        return *this;
    }
    // Hands out a copy, so the builder can go on changing without touching a level already
    // started.
    std::shared_ptr<const LevelConfig> Build() const { return std::make_shared<LevelConfig>(_level); }

private:
    LevelConfig _level;
};

class BoardFixture : public ::testing::Test {
protected:
    static constexpr ColorType Red = ColorType::Red;
    static constexpr ColorType Green = ColorType::Green;
    static constexpr ColorType Blue = ColorType::Blue;
    static constexpr ColorType Yellow = ColorType::Yellow;

    void SetUp() override {
        Engine::Random::Shared().Seed(20240601);
        Engine::Log::SetStderrEnabled(false);
        _headless = std::make_unique<TestSupport::HeadlessWorld>();
        Engine::World& world = _headless->World();
        // Failures of tasks that nobody awaits would pass unnoticed; they are gathered in
        // TaskErrors for a test to check. An exception_ptr shows its message only once rethrown.
        world.Tasks().SetUnobservedErrorHandler([this](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                TaskErrors.push_back(ex.what());
            }
        });

        Config = GameConfig::Load();
        ASSERT_TRUE(Config) << "the shipped GameConfig must load";
        Engine::GameObject* managerObject = world.CreateGameObject("GameManager");
        // Stays inactive until both the configuration and the model are in place, so activation
        // finds them set. MAXManager below gets its client the same way.
        managerObject->SetActive(false);
        Manager = managerObject->AddComponent<GameManager>();
        Manager->SetGameConfig(Config);
        // The model's clock stands at the epoch, so what the model reads from it does not depend
        // on the day the test runs.
        auto model = std::make_unique<Game::Domain::GameModel>([] { return Game::Domain::SaveClock::time_point{}; });
        // Taken before the move, which leaves the local pointer empty; the manager owns the model
        // from then on.
        Model = model.get();
        Manager->SetGameModel(std::move(model));
        managerObject->SetActive(true);

        world.CreateGameObject("SoundManager")->AddComponent<SoundManager>()->OnEffectPlayed = [this](SoundFXID id) {
            Sounds.push_back(id);
        };
        Engine::GameObject* adsObject = world.CreateGameObject("MAXManager");
        adsObject->SetActive(false);
        Ads = std::make_shared<FakeAdClient>();
        adsObject->AddComponent<Morrow::MAX::MAXManager>()->SetClient(Ads);
        adsObject->SetActive(true);

        // These three are global hooks that reach into the fixture's own members, so TearDown has
        // to undo each of them.
        ScreenPlayLocator::Set(&Screen);
        BoardEvents::Add(&Events);
        Vibration::SetObserver([this](std::int64_t ms) { Vibrations.push_back(ms); });

        Engine::LoadError error;
        ASSERT_TRUE(MainGameScene::Load(world, &error)) << error.Text();
        Frame();
    }

    void TearDown() override {
        // The global hooks go before the world does, so whatever the world does while it is
        // destroyed no longer reports to the probe or the screen. The world goes while the
        // fixture's members still exist, as its sound and error lambdas write into them.
        BoardEvents::Remove(&Events);
        ScreenPlayLocator::Set(nullptr);
        Vibration::SetObserver(nullptr);
        _headless.reset();
        Engine::Log::SetStderrEnabled(true);
    }

    Engine::World& World() { return _headless->World(); }
    LevelManager& Board() { return *LevelManager::Instance(); }
    CustomerLineController& Line() { return *Board().GetCustomerLineController(); }
    // An index outside the list throws std::out_of_range; a negative one turns into a huge
    // unsigned value and is caught the same way.
    CarController& Car(int i) { return *Board().Cars().at(static_cast<std::size_t>(i)); }
    ParkingSlotController& Slot(int i) { return *Board().ParkingSlots().at(static_cast<std::size_t>(i)); }

    void Frame() { _headless->Frame(); }
    void Frames(int n) { _headless->Frames(n); }
    void Seconds(double s) { _headless->Seconds(s); }
    double Now() { return World().Clock().GameTime; }
    // Steps frames until `done` holds; false when it still does not after `maxSeconds`.
    bool RunUntil(const std::function<bool()>& done, double maxSeconds = 30.0) {
        // The limit is in game time. The condition is tested before the first frame, so one that
        // already holds steps no frame.
        const double end = Now() + maxSeconds;
        while (!done()) {
            if (Now() > end) return false;
            Frame();
        }
        return true;
    }

    // Builds the level and waits until taps are on.
    void Build(const LevelBuilder& level) {
        // Compared with the count before, so a second Build in one test waits for its own level
        // and not for the earlier one.
        const int before = Events.ReadyCount;
        ASSERT_TRUE(Board().StartLevel(level.Build(), "test-level")) << Board().RefusalText();
        ASSERT_TRUE(RunUntil([&] { return Events.ReadyCount > before; }, 5.0));
    }

    // Puts a waiting car into a slot as the helicopter would: held by the slot, standing in it, parked.
    void Park(CarController& car, int slotIndex) {
        ParkingSlotController& slot = Slot(slotIndex);
        // Slot and car are linked both ways before the state changes, so the car already has its
        // slot when it is told that it is parked.
        slot.OnCarParked(&car);
        car.SetParkingSlotController(&slot);
        car.GetTransform().SetPositionAndRotation(slot.GetTransform().Position(), Engine::Math::Identity());
        car.SetState(CarController::CarState::Parking);
    }

    // A tap as the touch handler gives it to a car it hit.
    void Tap(CarController& car) {
        // Obeys the same two gates as a finger: a tap while touch is off, or on a car that takes
        // none, does nothing and reports no failure.
        if (UITouchHandler::EnabledTouch && car.IsInteractable()) car.OnTouched();
    }

    int SoundCount(SoundFXID id) const { return static_cast<int>(std::count(Sounds.begin(), Sounds.end(), id)); }

    std::shared_ptr<const GameConfig> Config;
    // Not owned: manager and model live in the world and are gone once TearDown has reset it.
    GameManager* Manager = nullptr;
    Game::Domain::GameModel* Model = nullptr;
    std::shared_ptr<FakeAdClient> Ads;
    RecordingScreen Screen;
    BoardProbe Events;
    std::vector<SoundFXID> Sounds;
    std::vector<std::int64_t> Vibrations;
    std::vector<std::string> TaskErrors;

private:
    std::unique_ptr<TestSupport::HeadlessWorld> _headless;
};

}  // namespace BoardTest
