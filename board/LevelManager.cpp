#include "board/LevelManager.h"

#include "app/Screens/IScreenPlay.h"
#include "board/BoardEvents.h"
#include "board/EnvController.h"
#include "board/GameAccess.h"
#include "board/GameConfig.h"
#include "board/LevelBounding.h"
#include "board/ListUtils.h"
#include "board/ParkingSlotController.h"
#include "board/StringUtil.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "monetization/FirebaseManager.h"
#include "services/PoolManager.h"
#include "vehicles/CarController.h"
#include "vehicles/CustomerController.h"
#include "vehicles/CustomerLineController.h"
#include "vehicles/UITouchHandler.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Children are collected first: destroying or pooling them changes the list being walked.
std::vector<Engine::GameObject*> ChildrenOf(const Engine::GameObject* parent) {
    std::vector<Engine::GameObject*> out;
    if (!parent) return out;
    for (Engine::Transform* child : parent->GetTransform().Children()) out.push_back(&child->GetGameObject());
    return out;
}

std::string Joined(const std::vector<std::string>& problems) {
    std::string text;
    for (const std::string& p : problems) text += (text.empty() ? "" : "; ") + p;
    return text;
}

}  // namespace

void LevelManager::Setup(const SceneSetup& setup) {
    _uiTouchHandler = setup.TouchHandler;
    _parkingSlots.assign(setup.ParkingSlots.begin(), setup.ParkingSlots.end());
    _vipParkingSlot = setup.VipParkingSlot;
    _customerLineController = setup.CustomerLine;
    _exitPoint = setup.ExitPoint;
    _carParent = setup.CarParent;
    _tunnelParent = setup.TunnelParent;
    _inGameBackgroundContainer = setup.InGameBackgroundContainer;
    _txtTotalCustomers = setup.TxtTotalCustomers;
}

void LevelManager::Awake() {
    Singleton<LevelManager>::Awake();
    // Backgrounds left in the scene by authoring go: the level picks its own.
    for (Engine::GameObject* child : ChildrenOf(_inGameBackgroundContainer.Get())) GetWorld().Destroy(child);
}

IScreenPlay* LevelManager::ScreenPlay() { return ScreenPlayLocator::Get(); }

void LevelManager::SendStartLevelEvent() {
    Morrow::Firebase::FirebaseManager::EventStartLevel(GameAccess::LevelText(), std::to_string(GameAccess::GameId()));
}

// ------------------------------------------------------------------ set-up and lifecycle

void LevelManager::StartLevel() {
    CurPercentUnlock = 0.f;
    SetupLevelConfig();
    // A level that could not be built was never started.
    if (_refusalText.empty()) SendStartLevelEvent();
}

bool LevelManager::StartLevel(std::shared_ptr<const LevelConfig> levelConfig, const std::string& file) {
    CurPercentUnlock = 0.f;
    _challengeTemp = ChallengeTemp();
    if (!BuildIfSound(std::move(levelConfig), file)) return false;
    SendStartLevelEvent();
    return true;
}

void LevelManager::SetupLevelConfig() {
    _challengeTemp = ChallengeTemp();
    const GameConfig& config = GameAccess::Config();
    const LevelPathChoice choice = LevelConfig::FindLevelPath(GameAccess::CurLevelIndex(), config.LevelLoopStart);
    if (choice.Path.empty()) {
        Refuse(Engine::Resources::PathOf("LevelConfig/Level1").parent_path().string() + ": no level ships with the game");
        return;
    }
    Engine::LoadError error;
    std::shared_ptr<const LevelConfig> level = LevelConfig::Load(choice.Path, &error);
    if (!level) {
        Refuse(error.Text());
        return;
    }
    BuildIfSound(std::move(level), Engine::Resources::PathOf(choice.Path).string());
}

bool LevelManager::BuildIfSound(std::shared_ptr<const LevelConfig> levelConfig, const std::string& file) {
    if (!levelConfig) {
        Refuse(file + ": no level configuration");
        return false;
    }
    std::vector<std::string> problems = levelConfig->Validate();
    const std::vector<std::string> againstConfig = CheckLevelAgainstConfig(*levelConfig, GameAccess::Config());
    problems.insert(problems.end(), againstConfig.begin(), againstConfig.end());
    if (!problems.empty()) {
        Refuse(file + ": " + Joined(problems));
        return false;
    }
    _refusalText.clear();
    _levelFile = file;
    _levelConfig = std::move(levelConfig);
    LoadLevelConfig(_levelConfig).Forget();
    return true;
}

void LevelManager::Refuse(const std::string& text) {
    // The board of the level before stays as it was, but nobody may play it any more.
    _refusalText = text;
    UITouchHandler::EnabledTouch = false;
    Engine::Log::Error("Level cannot be built: " + text);
    BoardEvents::ShowMessage(text);
}

void LevelManager::ResetLevel() {
    if (!_levelConfig || !_refusalText.empty()) {
        // Nothing was built yet, or the last start was refused: a retry is a fresh start.
        StartLevel();
        return;
    }
    // The level's tunnels stop releasing here (DeactiveTunnel) once the board builds tunnels; InitTunnel
    // builds none yet, so _tunnelControllers is empty.
    CurPercentUnlock = 0.f;
    _challengeTemp = ChallengeTemp();
    LoadLevelConfig(_levelConfig).Forget();
    SendStartLevelEvent();
}

Engine::Task<> LevelManager::LoadLevelConfig(std::shared_ptr<const LevelConfig> levelConfig) {
    ++_setupsRunning;
    // However the set-up ends (an error, the level manager going away), it no longer runs.
    struct Running {
        Engine::Ref<LevelManager> Owner;
        ~Running() {
            if (LevelManager* owner = Owner.Get()) --owner->_setupsRunning;
        }
    } running{this};

    if (!levelConfig) throw std::invalid_argument("LoadLevelConfig: no level configuration");
    const std::shared_ptr<const GameConfig> config = GameAccess::ConfigPtr();
    RandomColorMapping();
    LoadInGameBackground(levelConfig->BackgoundType).Forget();
    if (ParkingSlotController* vip = _vipParkingSlot.Get()) vip->ShowHide(false);
    _carsMovingToParkingSlot.clear();
    CustomerLineController* line = _customerLineController.Get();
    if (!line) throw std::runtime_error("LoadLevelConfig: the board has no passenger line");
    line->LoadingConfig(*levelConfig);
    InitParkingSlot();
    InitCar(*config);
    for (CarController* car : Cars())
        if (car) car->Init(car->GetColorType());
    co_await Engine::DelayMs(250);
    InitTunnel(*config);
    co_await Engine::DelayMs(100);
    UITouchHandler::EnabledTouch = true;
    if (IBoardListener* listener = BoardEvents::Listener()) listener->OnLevelReady();
}

void LevelManager::RandomColorMapping() {
    _randomColorMapping.clear();
    if (!_levelConfig) return;
    const std::vector<ColorType> keys = _levelConfig->ColorMapping.Keys();
    std::vector<ColorType> palette = GameAccess::Config().GetRandomColorTypes(static_cast<int>(keys.size()));
    ListUtils::Shuffle(palette);
    if (palette.size() < keys.size())
        throw std::out_of_range("RandomColorMapping: the palette has " + std::to_string(palette.size()) +
                                " colours, the level uses " + std::to_string(keys.size()));
    for (std::size_t i = 0; i < keys.size(); ++i) _randomColorMapping[keys[i]] = palette[i];
}

ColorType LevelManager::GetColorTypeFromRandomMapping(ColorType colorType) const {
    const auto it = _randomColorMapping.find(colorType);
    return it == _randomColorMapping.end() ? colorType : it->second;
}

Engine::Task<> LevelManager::LoadInGameBackground(InGameBackgoundType inGameBackgoundType) {
    if (auto it = _inGameBackgrounds.find(inGameBackgoundType); it != _inGameBackgrounds.end()) {
        for (auto& [type, background] : _inGameBackgrounds)
            if (Engine::GameObject* object = background.Get()) object->SetActive(false);
        if (Engine::GameObject* object = it->second.Get()) object->SetActive(true);
    } else if (const Engine::Template* prefab = GameAccess::Config().GetInGameBackgroundPrefab(inGameBackgoundType)) {
        Engine::Transform* container = _inGameBackgroundContainer ? &_inGameBackgroundContainer->GetTransform() : nullptr;
        _inGameBackgrounds[inGameBackgoundType] = GetWorld().Instantiate(*prefab, container);
    }
    if (!_txtTotalCustomers) {
        const auto it = _inGameBackgrounds.find(inGameBackgoundType);
        Engine::GameObject* background = it == _inGameBackgrounds.end() ? nullptr : it->second.Get();
        if (const EnvController* env = background ? background->GetComponent<EnvController>() : nullptr) {
            _txtTotalCustomers = env->TxtTotalCustomer();
        }
    }
    co_await Engine::DelayMs(100);
}

Engine::GameObject* LevelManager::InGameBackground(InGameBackgoundType type) const {
    const auto it = _inGameBackgrounds.find(type);
    return it == _inGameBackgrounds.end() ? nullptr : it->second.Get();
}

void LevelManager::InitParkingSlot() {
    const int unlocked = _levelConfig ? _levelConfig->UnlockedParkingSlot : 0;
    for (std::size_t i = 0; i < _parkingSlots.size(); ++i)
        if (ParkingSlotController* slot = _parkingSlots[i].Get()) slot->Init(static_cast<int>(i) < unlocked);
}

Engine::Transform* LevelManager::CarParent() {
    if (!_carParent)
        if (Engine::Transform* found = GetTransform().Find("Cars")) _carParent = &found->GetGameObject();
    return _carParent ? &_carParent->GetTransform() : nullptr;
}

Engine::Transform* LevelManager::TunnelParent() {
    if (!_tunnelParent)
        if (Engine::Transform* found = GetTransform().Find("Tunnels")) _tunnelParent = &found->GetGameObject();
    return _tunnelParent ? &_tunnelParent->GetTransform() : nullptr;
}

void LevelManager::InitCar(const GameConfig& gameConfig) {
    Engine::Transform* parent = CarParent();
    if (!parent) return;
    _cars.clear();
    for (Engine::GameObject* child : ChildrenOf(&parent->GetGameObject())) PoolManager::Instance()->Kill(child, false);
    if (!_levelConfig) return;
    for (const CarData& data : _levelConfig->CarDatas) {
        const Engine::Template* prefab = gameConfig.GetCarPrefab(data.CarType);
        if (!prefab) continue;
        const Engine::Vector3 position = StringUtil::GetPosition(data.Position);
        const Engine::Quaternion rotation = StringUtil::GetRotation(data.Rotation);
        Engine::GameObject* object = PoolManager::Instance()->Spawn(prefab, position, rotation, parent);
        CarController* car = object ? object->GetComponent<CarController>() : nullptr;
        if (!car) continue;
        car->SetColorType(GetColorTypeFromRandomMapping(data.ColorType));
        car->ChangeColor();
        _cars.emplace_back(car);
    }
}

CarController* LevelManager::SpawnCar(CarType carType, ColorType colorType, const Engine::Vector3& position,
                                      const Engine::Quaternion& rotation) {
    Engine::Transform* parent = CarParent();
    const Engine::Template* prefab = GameAccess::Config().GetCarPrefab(carType);
    if (!prefab) return nullptr;
    Engine::GameObject* object = PoolManager::Instance()->Spawn(prefab, position, rotation, parent);
    CarController* car = object ? object->GetComponent<CarController>() : nullptr;
    if (!car) return nullptr;
    object->GetTransform().SetRotation(rotation);
    car->Init(GetColorTypeFromRandomMapping(colorType));
    _cars.emplace_back(car);
    return car;
}

void LevelManager::InitTunnel(const GameConfig& /*gameConfig*/) {
    Engine::Transform* parent = TunnelParent();
    if (!parent) return;
    _tunnelControllers.clear();
    for (Engine::GameObject* child : ChildrenOf(&parent->GetGameObject())) PoolManager::Instance()->Kill(child, false);
    // The level's TunnelDatas are built here once tunnels exist on the board.
}

void LevelManager::UITotalCustomerRefresh() {
    const CustomerLineController* line = _customerLineController.Get();
    const int count = line ? line->Count() : 0;
    if (Engine::Text* label = _txtTotalCustomers.Get()) label->SetText(std::to_string(count));
    if (IBoardListener* listener = BoardEvents::Listener()) listener->OnLineLengthChanged(count);
}

// ------------------------------------------------------------------ slots and routes

ParkingSlotController* LevelManager::GetFreeParkingSlot() const {
    for (const auto& s : _parkingSlots)
        if (ParkingSlotController* slot = s.Get(); slot && slot->IsUnlocked() && !slot->IsOccupied()) return slot;
    return nullptr;
}

std::pair<std::deque<Engine::Vector3>, ParkingSlotController*> LevelManager::GetPath(CarController* car,
                                                                                  const LevelBounding* levelBounding) {
    std::deque<Engine::Vector3> path;
    ParkingSlotController* slot = GetFreeParkingSlot();
    if (!slot) {
        Engine::Log::Error("No free parking slot found");
        return {path, nullptr};
    }
    slot->OnCarParked(car);
    const PathMoving* route = nullptr;
    if (levelBounding && car) {
        const Engine::Vector3 from = car->GetTransform().Position();
        float best = 0.f;
        for (const PathMoving& candidate : levelBounding->PathMovings()) {
            const Engine::GameObject* start = candidate.StartPoint.Get();
            if (!start) continue;
            const float distance = Engine::Math::Distance(from, start->GetTransform().Position());
            // Strictly nearer only: of equally near routes the first listed wins.
            if (!route || distance < best) {
                route = &candidate;
                best = distance;
            }
        }
    }
    if (route) {
        path.push_back(route->StartPoint->GetTransform().Position());
        for (const auto& point : route->NextPoints)
            if (const Engine::GameObject* p = point.Get()) path.push_back(p->GetTransform().Position());
    }
    if (const Engine::Transform* reaching = slot->CarReachingPoint()) path.push_back(reaching->Position());
    path.push_back(slot->GetTransform().Position());
    return {path, slot};
}

std::deque<Engine::Vector3> LevelManager::GetMoveToExitPath(CarController* /*carController*/,
                                                            ParkingSlotController* parkingSlotController) const {
    std::deque<Engine::Vector3> path;
    if (parkingSlotController)
        if (const Engine::Transform* reaching = parkingSlotController->CarReachingPoint())
            path.push_back(reaching->Position());
    if (const Engine::GameObject* exit = _exitPoint.Get()) path.push_back(exit->GetTransform().Position());
    return path;
}

bool LevelManager::HasSlotLock() const {
    return std::any_of(_parkingSlots.begin(), _parkingSlots.end(), [](const auto& s) {
        const ParkingSlotController* slot = s.Get();
        return slot && !slot->IsUnlocked();
    });
}

void LevelManager::UpdateParcentUnlock() {
    const auto leaving = std::count_if(_cars.begin(), _cars.end(), [](const auto& c) {
        const CarController* car = c.Get();
        return car && car->Car_State() == CarController::CarState::MovingToExit;
    });
    const float fraction = _cars.empty() ? 0.f : static_cast<float>(leaving) / static_cast<float>(_cars.size());
    CurPercentUnlock = static_cast<float>(Engine::Math::RoundToInt(fraction * 100.f));
    if (CarExitEventCallback) CarExitEventCallback(fraction);
}

void LevelManager::PayGoldOrWatchAds() {
    FillAllParkingCar().Forget();
    Unlock1ParkingSlot();
}

void LevelManager::Unlock1ParkingSlot() {
    for (const auto& s : _parkingSlots) {
        ParkingSlotController* slot = s.Get();
        if (!slot || slot->IsUnlocked()) continue;
        const CustomerLineController* line = _customerLineController.Get();
        Morrow::Firebase::FirebaseManager::EventUnlockSlot(GameAccess::LevelText(), std::to_string(GameAccess::GameId()),
                                                           line ? line->PercentCustomerLeft() : 0.f);
        slot->Unlock();
        return;
    }
}

// ------------------------------------------------------------------ serving and the end of a level

void LevelManager::StartServingCustomer() {
    // A running loop rescans the slots on every pass and will see the new car.
    if (_isServingCustomer) return;
    ServingCustomer().Forget();
}

Engine::Task<bool> LevelManager::ServeHeadOfLine() {
    CustomerLineController* line = _customerLineController.Get();
    if (!line) throw std::runtime_error("ServingCustomer: the board has no passenger line");
    CustomerController* passenger = line->GetNextCustomer();
    if (!passenger) co_return false;
    CarController* chosen = nullptr;
    for (const auto& s : _parkingSlots) {
        const ParkingSlotController* slot = s.Get();
        CarController* car = slot ? slot->GetCarController() : nullptr;
        if (car && car->Car_State() == CarController::CarState::Parking && !car->IsFull() && slot->IsOccupied() &&
            car->GetColorType() == passenger->GetColorType()) {
            chosen = car;
            break;
        }
    }
    if (!chosen) co_return false;
    const Engine::Ref<CustomerController> sent(passenger);
    passenger->MoveToCar(Engine::Ref<CarController>(chosen)).Forget();
    co_await line->RemoveCustomer(sent);
    co_return true;
}

Engine::Task<> LevelManager::ServingCustomer() {
    _isServingCustomer = true;
    bool served = false;
    std::exception_ptr failure;
    try {
        const bool result = co_await ServeHeadOfLine();
        served = result;
    } catch (const Engine::TaskCanceled&) {
        throw;  // the level manager is gone: touch nothing
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // However a pass ends, the loop must be able to start again.
        _isServingCustomer = false;
        std::rethrow_exception(failure);
    }
    if (served) {
        ServingCustomer().Forget();
        co_return;
    }
    _isServingCustomer = false;
    if (IsNeedToCheckEndGame()) CheckEndGame();
}

bool LevelManager::IsNeedToCheckEndGame() const { return !_isServingCustomer && _carsMovingToParkingSlot.empty(); }

void LevelManager::CheckEndGame() {
    const CustomerLineController* line = _customerLineController.Get();
    if (!line || line->Count() == 0) {
        Engine::Log::Info("Win");
        if (IBoardListener* listener = BoardEvents::Listener()) listener->OnLevelEnd(true);
        if (IScreenPlay* screen = ScreenPlay()) screen->ShowEndGamePopup(true);
        return;
    }
    const bool goesOn = std::any_of(_parkingSlots.begin(), _parkingSlots.end(), [](const auto& s) {
        const ParkingSlotController* slot = s.Get();
        if (!slot || !slot->IsUnlocked()) return false;
        const CarController* car = slot->GetCarController();
        return !slot->IsOccupied() || (car && car->IsFull());
    });
    if (goesOn) return;
    Engine::Log::Info("Lose");
    if (IBoardListener* listener = BoardEvents::Listener()) listener->OnLevelEnd(false);
    if (IScreenPlay* screen = ScreenPlay()) screen->ShowEndGamePopup(false);
}

void LevelManager::OnCardMovingToParkingSlot(CarController* carController) {
    if (!carController) return;
    const bool listed = std::any_of(_carsMovingToParkingSlot.begin(), _carsMovingToParkingSlot.end(),
                                    [carController](const auto& c) { return c.Raw() == carController; });
    if (!listed) _carsMovingToParkingSlot.emplace_back(carController);
}

void LevelManager::OnCardMovedToParkingSlot(CarController* carController) {
    std::erase_if(_carsMovingToParkingSlot, [carController](const auto& c) { return c.Raw() == carController; });
}

void LevelManager::SetValueChallenge(CarType carType) { _challengeTemp.Count(carType); }

Engine::Task<> LevelManager::FillAllParkingCar() {
    UITouchHandler::EnabledTouch = false;
    const Engine::Ref<CustomerLineController> lineRef = _customerLineController;
    const std::vector<Engine::Ref<ParkingSlotController>> slots = _parkingSlots;
    for (const auto& s : slots) {
        while (true) {
            CustomerLineController* line = lineRef.Get();
            const ParkingSlotController* slot = s.Get();
            if (!line) break;
            CarController* car = slot ? slot->GetCarController() : nullptr;
            if (!slot || !slot->IsOccupied() || !car || car->IsFull()) break;
            const Engine::Ref<CustomerController> sent = co_await line->FillCar(Engine::Ref<CarController>(car));
            if (!sent) break;
            co_await Engine::Delay(0.1);
        }
    }
    UITouchHandler::EnabledTouch = true;
}

// ------------------------------------------------------------------ helicopter

void LevelManager::OnCarChoosedForHelicopterFeature(CarController* carController) {
    _helicopterCar = carController;
    if (carController) carController->SetParkingSlotController(_vipParkingSlot.Get());
}

// ------------------------------------------------------------------ reading

CustomerLineController* LevelManager::GetCustomerLineController() const { return _customerLineController.Get(); }

std::vector<CarController*> LevelManager::Cars() const {
    std::vector<CarController*> out;
    out.reserve(_cars.size());
    for (const auto& c : _cars) out.push_back(c.Get());
    return out;
}

std::vector<ParkingSlotController*> LevelManager::ParkingSlots() const {
    std::vector<ParkingSlotController*> out;
    out.reserve(_parkingSlots.size());
    for (const auto& s : _parkingSlots) out.push_back(s.Get());
    return out;
}

ParkingSlotController* LevelManager::VipParkingSlot() const { return _vipParkingSlot.Get(); }

Engine::Transform* LevelManager::ExitPoint() const { return _exitPoint ? &_exitPoint->GetTransform() : nullptr; }

int LevelManager::IndexOfCar(const CarController* car) const {
    if (!car) return -1;
    for (std::size_t i = 0; i < _cars.size(); ++i)
        if (_cars[i].Raw() == car && _cars[i].Get()) return static_cast<int>(i);
    return -1;
}

int LevelManager::IndexOfSlot(const ParkingSlotController* slot) const {
    if (!slot) return -1;
    for (std::size_t i = 0; i < _parkingSlots.size(); ++i)
        if (_parkingSlots[i].Raw() == slot) return static_cast<int>(i);
    return -1;
}

std::vector<CarController*> LevelManager::CarsMovingToParkingSlot() const {
    std::vector<CarController*> out;
    for (const auto& c : _carsMovingToParkingSlot)
        if (CarController* car = c.Get()) out.push_back(car);
    return out;
}
