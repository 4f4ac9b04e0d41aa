/*
 * Builds the board of a level from its configuration and runs the rules of play on it: free slots
 * and routes, boarding from the head of the line, win or loss, and the sort, shuffle and
 * helicopter features. Setup supplies the scene objects; both StartLevel forms then lead through
 * BuildIfSound, which refuses an unsound level, to the LoadLevelConfig coroutine. Serving runs as
 * a chain of coroutines behind _isServingCustomer, and the end-of-level check follows when the
 * chain stops. _cars and _carLives run in parallel, pairing a car with its pool generation.
 * _helicopterFlow numbers the helicopter uses, so a coroutine that wakes after its use was
 * abandoned can tell and stop.
 */
#include "board/LevelManager.h"

#include "board/IScreenPlay.h"
#include "board/BoardEvents.h"
#include "board/EnvController.h"
#include "board/GameAccess.h"
#include "board/GameConfig.h"
#include "board/LevelBounding.h"
#include "board/ListUtils.h"
#include "board/ParkingSlotController.h"
#include "board/StringUtil.h"
#include "board/TunnelController.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "services/PoolManager.h"
#include "vehicles/CarColorSymbol.h"
#include "vehicles/CarController.h"
#include "vehicles/CustomerController.h"
#include "vehicles/CustomerLineController.h"
#include "vehicles/HelicopterController.h"
#include "vehicles/UITouchHandler.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The pictures of the level's colours (its passengers in every state and facing, the symbols on its
// cars) are drawn on worker threads while the level sets up, so no frame of play pays for one.
void PrepareLevelPictures(const std::map<ColorType, ColorType>& colours) {
    const std::shared_ptr<const CustomerConfig> customers = CustomerConfig::Load();
    std::vector<std::string> names;
    for (const auto& [key, colour] : colours) {
        names.push_back(CarColorSymbol::SymbolSprite(colour));
        // Without a customer configuration the car symbols are still prepared; just the passenger
        // pictures are left out.
        if (!customers) continue;
        // Three states times four facings make 12 passenger pictures a colour, 13 names with the
        // symbol, so five colours ask for up to 65. The bounds are plain numbers: a state or
        // facing added to the enumerations is prepared here only if they grow too.
        for (int state = 0; state < 3; ++state)
            for (int facing = 0; facing < 4; ++facing)
                names.push_back(customers->GetSprite(colour, static_cast<CustomerState>(state),
                                                     static_cast<CustomerFacingDirection>(facing)));
    }
    std::erase(names, std::string());
    Engine::ImageRegistry::Shared().Prepare(names);
}

// Children are collected first: destroying or pooling them changes the list being walked.
std::vector<Engine::GameObject*> ChildrenOf(const Engine::GameObject* parent) {
    std::vector<Engine::GameObject*> out;
    // A null parent gives an empty list, so Awake can pass on a container the scene does not have.
    if (!parent) return out;
    for (Engine::Transform* child : parent->GetTransform().Children()) out.push_back(&child->GetGameObject());
    return out;
}

// Puts "; " before an entry once the text holds something: {"a", "b"} becomes "a; b", and an empty
// list gives an empty text.
std::string Joined(const std::vector<std::string>& problems) {
    std::string text;
    for (const std::string& p : problems) text += (text.empty() ? "" : "; ") + p;
    return text;
}

}  // namespace

void LevelManager::Setup(const SceneSetup& setup) {
    _uiTouchHandler = setup.TouchHandler;
    // The order given here is a rule of play: the first UnlockedParkingSlot slots start open, and
    // the search for a free slot, the boarding and the unlocking walk the list from its front.
    _parkingSlots.assign(setup.ParkingSlots.begin(), setup.ParkingSlots.end());
    _vipParkingSlot = setup.VipParkingSlot;
    _helicopterController = setup.Helicopter;
    _customerLineController = setup.CustomerLine;
    _exitPoint = setup.ExitPoint;
    _carParent = setup.CarParent;
    _tunnelParent = setup.TunnelParent;
    _inGameBackgroundContainer = setup.InGameBackgroundContainer;
    _txtTotalCustomers = setup.TxtTotalCustomers;
    // Remembered because _txtTotalCustomers is later overwritten with the label of the shown
    // background, which must not happen when the scene brought its own.
    _txtTotalCustomersFromScene = setup.TxtTotalCustomers != nullptr;
}

void LevelManager::Awake() {
    Singleton<LevelManager>::Awake();
    // Backgrounds left in the scene by authoring go: the level picks its own.
    for (Engine::GameObject* child : ChildrenOf(_inGameBackgroundContainer.Get())) GetWorld().Destroy(child);
}

// Looked up at each use and possibly null, so callers test the result before they use it.
IScreenPlay* LevelManager::ScreenPlay() { return ScreenPlayLocator::Get(); }

void LevelManager::SendStartLevelEvent() {
    BoardEvents::Tell([](IBoardListener& listener) { listener.OnLevelStarted(); });
}

// ------------------------------------------------------------------ set-up and lifecycle

void LevelManager::StartLevel() {
    CurPercentUnlock = 0.f;
    // Returns no result of its own: Refuse fills _refusalText and BuildIfSound clears it, and that
    // text is what the next test reads.
    SetupLevelConfig();
    // A level that could not be built was never started.
    if (_refusalText.empty()) SendStartLevelEvent();
}

// Plays a level the caller hands in, whatever the saved level index says. `file` names the level
// in messages and is kept as _levelFile. On a refusal the progress and the challenge counts have
// been reset already, but no start event goes out.
bool LevelManager::StartLevel(std::shared_ptr<const LevelConfig> levelConfig, const std::string& file) {
    CurPercentUnlock = 0.f;
    _challengeTemp = ChallengeTemp();
    if (!BuildIfSound(std::move(levelConfig), file)) return false;
    SendStartLevelEvent();
    // True means the set-up was launched, not that it is done: the tunnels and the enabling of
    // taps come after waits, and OnLevelReady tells when those are over.
    return true;
}

// Goes from the saved level index to an asset path, from there to a loaded level, and hands that
// to BuildIfSound. A missing path or a failed load ends in Refuse, so the caller sees a single
// kind of failure.
void LevelManager::SetupLevelConfig() {
    _challengeTemp = ChallengeTemp();
    const GameConfig& config = GameAccess::Config();
    const LevelPathChoice choice = LevelConfig::FindLevelPath(GameAccess::CurLevelIndex(), config.LevelLoopStart);
    if (choice.Path.empty()) {
        // Level1 serves only to find the folder: parent_path drops the file name, and the message
        // names the directory where levels were expected.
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

// The gate both ways of starting a level pass through. _levelFile and _levelConfig are replaced
// only after the last check, so a refusal leaves the data of the level before untouched.
bool LevelManager::BuildIfSound(std::shared_ptr<const LevelConfig> levelConfig, const std::string& file) {
    if (!levelConfig) {
        Refuse(file + ": no level configuration");
        return false;
    }
    // Without its configuration no level can be built, and the fault is the configuration's.
    if (const std::string& failure = GameAccess::Config().LoadFailure; !failure.empty()) {
        Refuse(failure);
        return false;
    }
    std::vector<std::string> problems = levelConfig->Validate();
    // The game configuration and the slots are compared only with a level that is sound in itself.
    // Both lists are gathered before refusing, so one message names what either check found.
    if (problems.empty()) {
        const std::vector<std::string> againstConfig = CheckLevelAgainstConfig(*levelConfig, GameAccess::Config());
        problems.insert(problems.end(), againstConfig.begin(), againstConfig.end());
        const std::vector<std::string> againstSlots =
            CheckLevelAgainstSlots(*levelConfig, static_cast<int>(_parkingSlots.size()));
        problems.insert(problems.end(), againstSlots.begin(), againstSlots.end());
    }
    if (!problems.empty()) {
        Refuse(file + ": " + Joined(problems));
        return false;
    }
    // This lifts an earlier refusal. While the text is filled, ResetLevel starts afresh instead of
    // rebuilding the level it holds.
    _refusalText.clear();
    _levelFile = file;
    // Has to be set before the set-up starts: RandomColorMapping, InitParkingSlot, InitCar and
    // InitTunnel read this member, not the argument of LoadLevelConfig.
    _levelConfig = std::move(levelConfig);
    LoadLevelConfig(_levelConfig).Forget();
    return true;
}

void LevelManager::Refuse(const std::string& text) {
    // The board of the level before stays as it was, but nobody may play it any more.
    _refusalText = text;
    // Taps stay off until something turns them on again, as a later set-up does when it runs to
    // its end.
    UITouchHandler::EnabledTouch = false;
    Engine::Log::Error("Level cannot be built: " + text);
    BoardEvents::ShowMessage(text);
}

// Rebuilds the level already held, without reading its file or validating it again. The colours
// are drawn anew, so a retry may look different from the attempt before. After a refusal it takes
// the path of StartLevel, which goes by the saved level index.
void LevelManager::ResetLevel() {
    if (!_levelConfig || !_refusalText.empty()) {
        // Nothing was built yet, or the last start was refused: a retry is a fresh start.
        StartLevel();
        return;
    }
    // The old tunnels stop at once; the set-up replaces them a quarter of a second later.
    for (const auto& t : _tunnelControllers)
        if (TunnelController* tunnel = t.Get()) tunnel->DeactiveTunnel();
    CurPercentUnlock = 0.f;
    _challengeTemp = ChallengeTemp();
    LoadLevelConfig(_levelConfig).Forget();
    SendStartLevelEvent();
}

// Clears and refills the board in a fixed order: end a helicopter use, draw the colours, load the
// line, then slots, cars and, 250 ms later, tunnels. The level is taken by value as a shared
// pointer, which keeps it alive across the waits.
Engine::Task<> LevelManager::LoadLevelConfig(std::shared_ptr<const LevelConfig> levelConfig) {
    // A count and not a flag, because ResetLevel can start a set-up while an earlier one is still
    // waiting; the board is settled when the count is back at 0.
    ++_setupsRunning;
    // However the set-up ends (an error, the level manager going away), it no longer runs.
    struct Running {
        // The manager may be destroyed while this coroutine is suspended, so the destructor
        // reaches it through a Ref and skips the count when it is gone.
        Engine::Ref<LevelManager> Owner;
        ~Running() {
            if (LevelManager* owner = Owner.Get()) --owner->_setupsRunning;
        }
    } running{this};

    if (!levelConfig) throw std::invalid_argument("LoadLevelConfig: no level configuration");
    // Holding the shared pointer keeps this configuration alive until InitTunnel uses it after the
    // first wait.
    const std::shared_ptr<const GameConfig> config = GameAccess::ConfigPtr();
    // Comes before InitCar returns the old cars to the pool: a use still running would otherwise
    // go on with a car that belongs to the new board.
    AbandonHelicopterFeature();
    _levelWon = false;
    // InitCar looks its colours up in this mapping and the picture step walks it, so both have to
    // come after the draw.
    RandomColorMapping();
    PrepareLevelPictures(_randomColorMapping);
    LoadInGameBackground(levelConfig->BackgoundType).Forget();
    if (ParkingSlotController* vip = _vipParkingSlot.Get()) vip->ShowHide(false);
    // An entry left from the board before would keep IsNeedToCheckEndGame false, and the new level
    // could not end.
    _carsMovingToParkingSlot.clear();
    CustomerLineController* line = _customerLineController.Get();
    if (!line) throw std::runtime_error("LoadLevelConfig: the board has no passenger line");
    line->LoadingConfig(*levelConfig);
    InitParkingSlot();
    InitCar(*config);
    // A second pass, so that the first Init already finds the whole lot placed and coloured.
    // GetColorType returns the remapped colour here; sending it through the mapping once more
    // could change it again.
    for (CarController* car : Cars())
        if (car) car->Init(car->GetColorType());
    co_await Engine::DelayMs(250);
    InitTunnel(*config);
    co_await Engine::DelayMs(100);
    // Taps are enabled before the listeners are told, so one that reacts to OnLevelReady finds
    // them on.
    UITouchHandler::EnabledTouch = true;
    BoardEvents::Tell([&](IBoardListener& listener) { listener.OnLevelReady(); });
}

// Pairs the i-th key of ColorMapping with the i-th colour of a shuffled draw: keys 0 and 2 with
// the draw 5, 1 give 0 -> 5 and 2 -> 1. Clearing the map first means that a throw below leaves it
// empty, and colours then pass through unchanged.
void LevelManager::RandomColorMapping() {
    _randomColorMapping.clear();
    if (!_levelConfig) return;
    const std::vector<ColorType> keys = _levelConfig->ColorMapping.Keys();
    std::vector<ColorType> palette = GameAccess::Config().GetRandomColorTypes(static_cast<int>(keys.size()));
    ListUtils::Shuffle(palette);
    // A longer palette is fine, as its surplus is ignored. A shorter one would make the loop below
    // read past its end.
    if (palette.size() < keys.size())
        throw std::out_of_range("RandomColorMapping: the palette has " + std::to_string(palette.size()) +
                                " colours, the level uses " + std::to_string(keys.size()));
    for (std::size_t i = 0; i < keys.size(); ++i) _randomColorMapping[keys[i]] = palette[i];
}

// A colour the level does not list as a key keeps its authored value.
ColorType LevelManager::GetColorTypeFromRandomMapping(ColorType colorType) const {
    const auto it = _randomColorMapping.find(colorType);
    return it == _randomColorMapping.end() ? colorType : it->second;
}

// Shows the background of one type. It is instantiated the first time the type is asked for and
// kept in _inGameBackgrounds, so later levels only switch objects on and off.
Engine::Task<> LevelManager::LoadInGameBackground(InGameBackgoundType inGameBackgoundType) {
    auto it = _inGameBackgrounds.find(inGameBackgoundType);
    if (it == _inGameBackgrounds.end()) {
        const Engine::Template* prefab = GameAccess::Config().GetInGameBackgroundPrefab(inGameBackgoundType);
        if (!prefab) co_return;  // a name no template answers to: the board keeps what it shows
        Engine::Transform* container = _inGameBackgroundContainer ? &_inGameBackgroundContainer->GetTransform() : nullptr;
        it = _inGameBackgrounds.emplace(inGameBackgoundType, GetWorld().Instantiate(*prefab, container)).first;
    }
    // Only the level's own background shows, whether it is new or was seen before.
    for (auto& [type, background] : _inGameBackgrounds)
        if (Engine::GameObject* object = background.Get()) object->SetActive(type == inGameBackgoundType);
    // The passenger count is the label of the background that shows (a label the scene gives stays).
    if (!_txtTotalCustomersFromScene)
        if (Engine::GameObject* shown = it->second.Get())
            if (const EnvController* env = shown->GetComponent<EnvController>()) _txtTotalCustomers = env->TxtTotalCustomer();
    // The label may just have changed with the background, and the new one has not been given the
    // count yet.
    UITotalCustomerRefresh();
    co_await Engine::DelayMs(100);
}

// Null for a type that was not shown so far and also for one whose object no longer exists.
Engine::GameObject* LevelManager::InGameBackground(InGameBackgoundType type) const {
    const auto it = _inGameBackgrounds.find(type);
    return it == _inGameBackgrounds.end() ? nullptr : it->second.Get();
}

void LevelManager::InitParkingSlot() {
    // With 4 unlocked and seven slots, slots 0 to 3 start open and 4 to 6 locked; without a level
    // the count is 0 and every listed slot starts locked.
    const int unlocked = _levelConfig ? _levelConfig->UnlockedParkingSlot : 0;
    for (std::size_t i = 0; i < _parkingSlots.size(); ++i)
        if (ParkingSlotController* slot = _parkingSlots[i].Get()) slot->Init(static_cast<int>(i) < unlocked);
    // The VIP slot is always open: it wears its own look and never offers an advert.
    if (ParkingSlotController* vip = _vipParkingSlot.Get()) vip->Init(true);
}

// Falls back to the child named "Cars" when the scene gave no parent, and keeps what it found for
// the next call. Null when there is neither.
Engine::Transform* LevelManager::CarParent() {
    if (!_carParent)
        if (Engine::Transform* found = GetTransform().Find("Cars")) _carParent = &found->GetGameObject();
    return _carParent ? &_carParent->GetTransform() : nullptr;
}

// Works like CarParent, with the child named "Tunnels".
Engine::Transform* LevelManager::TunnelParent() {
    if (!_tunnelParent)
        if (Engine::Transform* found = GetTransform().Find("Tunnels")) _tunnelParent = &found->GetGameObject();
    return _tunnelParent ? &_tunnelParent->GetTransform() : nullptr;
}

// Returns the cars under the car parent to the pool and spawns those of the level in file order.
// Colours are remapped here, while Init follows from LoadLevelConfig once all of them stand.
void LevelManager::InitCar(const GameConfig& gameConfig) {
    Engine::Transform* parent = CarParent();
    if (!parent) return;
    _cars.clear();
    // Emptied together with _cars, because _carLives[i] belongs to _cars[i]; code that adds to one
    // list has to add to the other.
    _carLives.clear();
    for (Engine::GameObject* child : ChildrenOf(&parent->GetGameObject())) PoolManager::Instance()->Kill(child, false);
    if (!_levelConfig) return;
    for (const CarData& data : _levelConfig->CarDatas) {
        const Engine::Template* prefab = gameConfig.GetCarPrefab(data.CarType);
        // A car skipped here moves up those after it: when CarDatas[1] has no prefab, CarDatas[2]
        // becomes _cars[1]. Indices into the two lists are therefore not interchangeable.
        if (!prefab) continue;
        const Engine::Vector3 position = StringUtil::GetPosition(data.Position);
        const Engine::Quaternion rotation = StringUtil::GetRotation(data.Rotation);
        Engine::GameObject* object = PoolManager::Instance()->Spawn(prefab, position, rotation, parent);
        CarController* car = object ? object->GetComponent<CarController>() : nullptr;
        if (!car) continue;
        car->SetColorType(GetColorTypeFromRandomMapping(data.ColorType));
        car->ChangeColor();
        _cars.emplace_back(car);
        // The generation marks this life of the pooled object. UpdateParcentUnlock compares it
        // later to see whether the object has been handed out again.
        _carLives.push_back(car->Generation());
    }
}

// Adds one car to a board already in play. The colour is expected as authored and remapped here,
// so a caller must not remap it first. The car goes to the end of the list, which leaves the
// indices of earlier cars as they were. Null when the type has no prefab or the spawned object
// carries no CarController.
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
    _carLives.push_back(car->Generation());
    return car;
}

void LevelManager::InitTunnel(const GameConfig& gameConfig) {
    Engine::Transform* parent = TunnelParent();
    if (!parent) return;
    _tunnelControllers.clear();
    for (Engine::GameObject* child : ChildrenOf(&parent->GetGameObject())) PoolManager::Instance()->Kill(child, false);
    // Tested after the clearing above, so a level without tunnels still gets rid of those of the
    // level before.
    if (!_levelConfig || _levelConfig->TunnelDatas.empty()) return;
    const Engine::Template* prefab = gameConfig.GetTunnelPrefab();
    if (!prefab) {
        Engine::Log::Error("The game configuration names no registered tunnel template: the level's tunnels stay empty");
        return;
    }
    for (const TunnelData& data : _levelConfig->TunnelDatas) {
        const Engine::Vector3 position = StringUtil::GetPosition(data.Position);
        const Engine::Quaternion rotation = StringUtil::GetRotation(data.Rotation);
        Engine::GameObject* object = PoolManager::Instance()->Spawn(prefab, position, rotation, parent);
        TunnelController* tunnel = object ? object->GetComponent<TunnelController>() : nullptr;
        if (!tunnel) continue;
        // The queued colours go in as authored; SpawnCar applies the mapping to the colour it is
        // given.
        tunnel->Init(data.TunnelCars);
        _tunnelControllers.emplace_back(tunnel);
    }
}

// Counts a missing line as 0. The listeners hear the number even when no label shows it.
void LevelManager::UITotalCustomerRefresh() {
    const CustomerLineController* line = _customerLineController.Get();
    const int count = line ? line->Count() : 0;
    if (Engine::Text* label = _txtTotalCustomers.Get()) label->SetText(std::to_string(count));
    BoardEvents::Tell([&](IBoardListener& listener) { listener.OnLineLengthChanged(count); });
}

// ------------------------------------------------------------------ slots and routes

ParkingSlotController* LevelManager::GetFreeParkingSlot() const {
    // The first open, empty slot in list order wins. The VIP slot is held apart in _vipParkingSlot
    // and is not considered.
    for (const auto& s : _parkingSlots)
        if (ParkingSlotController* slot = s.Get(); slot && slot->IsUnlocked() && !slot->IsOccupied()) return slot;
    return nullptr;
}

// Picks a slot, claims it for the car and lists the points to drive through: the start of the
// nearest route, its further points, the slot's reaching point and last the slot itself. Calling
// it changes the board, so it is no mere query. With no free slot the path is empty and the slot
// null.
std::pair<std::deque<Engine::Vector3>, ParkingSlotController*> LevelManager::GetPath(CarController* car,
                                                                                  const LevelBounding* levelBounding) {
    std::deque<Engine::Vector3> path;
    ParkingSlotController* slot = GetFreeParkingSlot();
    if (!slot) {
        Engine::Log::Error("No free parking slot found");
        return {path, nullptr};
    }
    // Claimed before the car sets off: the next call has to find the slot occupied, or two cars
    // would head for the same one.
    slot->OnCarParked(car);
    const PathMoving* route = nullptr;
    if (levelBounding && car) {
        const Engine::Vector3 from = car->GetTransform().Position();
        float best = 0.f;
        // Start points 3, 2 and 2 units from the car lead to the second route: it beats the first,
        // and the third is not strictly nearer.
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
    // StartPoint was alive in the loop above and nothing has been awaited since, so it is used
    // without another test. Without a route the path holds just the points of the slot.
    if (route) {
        path.push_back(route->StartPoint->GetTransform().Position());
        for (const auto& point : route->NextPoints)
            if (const Engine::GameObject* p = point.Get()) path.push_back(p->GetTransform().Position());
    }
    if (const Engine::Transform* reaching = slot->CarReachingPoint()) path.push_back(reaching->Position());
    path.push_back(slot->GetTransform().Position());
    return {path, slot};
}

// The way out runs over the slot's reaching point to the exit. Either may be missing, and the path
// is empty when both are. The car itself has no influence on it.
std::deque<Engine::Vector3> LevelManager::GetMoveToExitPath(CarController* /*carController*/,
                                                            ParkingSlotController* parkingSlotController) const {
    std::deque<Engine::Vector3> path;
    if (parkingSlotController)
        if (const Engine::Transform* reaching = parkingSlotController->CarReachingPoint())
            path.push_back(reaching->Position());
    if (const Engine::GameObject* exit = _exitPoint.Get()) path.push_back(exit->GetTransform().Position());
    return path;
}

// Tells whether Unlock1ParkingSlot would still find a slot to open.
bool LevelManager::HasSlotLock() const {
    return std::any_of(_parkingSlots.begin(), _parkingSlots.end(), [](const auto& s) {
        const ParkingSlotController* slot = s.Get();
        return slot && !slot->IsUnlocked();
    });
}

void LevelManager::UpdateParcentUnlock() {
    // An entry has left when its car is leaving, or when the pool has since handed the car out again
    // (a tunnel's car may be the object of one that left): that earlier life is counted once, as gone,
    // and the progress never goes backwards.
    std::size_t left = 0;
    for (std::size_t i = 0; i < _cars.size(); ++i) {
        const CarController* car = _cars[i].Get();
        if (!car) continue;
        // One pooled object can stand in _cars twice, once per life. If entry 2 stored generation
        // 5 and the object is now at 6, entry 2 counts as gone, while the later entry is judged by
        // the state of the car.
        const bool laterLife = i < _carLives.size() && car->Generation() != _carLives[i];
        if (laterLife || car->Car_State() == CarController::CarState::MovingToExit) ++left;
    }
    // With 1 of 3 cars gone the callback receives the fraction 0.333 and CurPercentUnlock becomes
    // 33. The test for an empty list avoids a division by zero.
    const float fraction = _cars.empty() ? 0.f : static_cast<float>(left) / static_cast<float>(_cars.size());
    CurPercentUnlock = static_cast<float>(Engine::Math::RoundToInt(fraction * 100.f));
    if (CarExitEventCallback) CarExitEventCallback(fraction);
}

// Launches the filling without waiting for it and opens a slot in the same call, so the two
// overlap.
void LevelManager::PayGoldOrWatchAds() {
    FillAllParkingCar().Forget();
    Unlock1ParkingSlot();
}

void LevelManager::Unlock1ParkingSlot() {
    for (const auto& s : _parkingSlots) {
        ParkingSlotController* slot = s.Get();
        if (!slot || slot->IsUnlocked()) continue;
        const CustomerLineController* line = _customerLineController.Get();
        // Listeners are told before the slot opens and receive the line's PercentCustomerLeft, or
        // 0 without a line. With no locked slot left the method does nothing.
        const float percentLeft = line ? line->PercentCustomerLeft() : 0.f;
        BoardEvents::Tell([&](IBoardListener& listener) { listener.OnSlotUnlockedToPlayOn(percentLeft); });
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

// One boarding step: finds a car for the passenger at the head and sends them off. False means the
// head cannot board now, because nobody is left or no parked car fits; passengers further back are
// not tried.
Engine::Task<bool> LevelManager::ServeHeadOfLine() {
    CustomerLineController* line = _customerLineController.Get();
    if (!line) throw std::runtime_error("ServingCustomer: the board has no passenger line");
    CustomerController* passenger = line->GetNextCustomer();
    if (!passenger) co_return false;
    CarController* chosen = nullptr;
    for (const auto& s : _parkingSlots) {
        const ParkingSlotController* slot = s.Get();
        CarController* car = slot ? slot->GetCarController() : nullptr;
        // An occupied slot alone is not enough, since GetPath claims it while the car is still
        // driving; the Parking state shows it has arrived. Of two fitting cars the one in the
        // earlier slot fills first.
        if (car && car->Car_State() == CarController::CarState::Parking && !car->IsFull() && slot->IsOccupied() &&
            car->GetColorType() == passenger->GetColorType()) {
            chosen = car;
            break;
        }
    }
    if (!chosen) co_return false;
    const Engine::Ref<CustomerController> sent(passenger);
    passenger->MoveToCar(Engine::Ref<CarController>(chosen)).Forget();
    // The walk to the car is not awaited, but the removal from the line is, so the next step finds
    // a new head and does not send the same passenger twice.
    co_await line->RemoveCustomer(sent);
    co_return true;
}

// Runs one step and, when it succeeded, starts the next as a new coroutine. _isServingCustomer
// stays true over the whole chain, which stops StartServingCustomer from opening a second one.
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
        // Kept and rethrown after the block, so the error still surfaces once the flag has been
        // reset.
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
    // The flag has to fall before the check, because IsNeedToCheckEndGame returns false as long as
    // it is set.
    _isServingCustomer = false;
    if (IsNeedToCheckEndGame()) CheckEndGame();
}

// While a car is on its way to a slot the outcome is open, as its arrival may let the head of the
// line board.
bool LevelManager::IsNeedToCheckEndGame() const { return !_isServingCustomer && _carsMovingToParkingSlot.empty(); }

// Decides in a fixed order: an empty or missing line is a win, then a slot that is or will be free
// keeps the level going, and otherwise it is lost. It relies on serving having stopped, so that
// the head is known to fit no parked car.
void LevelManager::CheckEndGame() {
    // A won level stays won: a car that parks later (more seats than passengers) starts no second win.
    if (_levelWon) return;
    const CustomerLineController* line = _customerLineController.Get();
    if (!line || line->Count() == 0) {
        // Set before the listeners run, so a check that one of them sets off returns at once.
        _levelWon = true;
        Engine::Log::Info("Win");
        BoardEvents::Tell([&](IBoardListener& listener) { listener.OnLevelEnd(true); });
        if (IScreenPlay* screen = ScreenPlay()) screen->ShowEndGamePopup(true);
        return;
    }
    // Four open slots holding cars with seats left, none of them fitting the head, leave no move:
    // lost. If one of those cars is full it is due to leave and free its slot, so the level goes
    // on. Locked slots do not count.
    const bool goesOn = std::any_of(_parkingSlots.begin(), _parkingSlots.end(), [](const auto& s) {
        const ParkingSlotController* slot = s.Get();
        if (!slot || !slot->IsUnlocked()) return false;
        const CarController* car = slot->GetCarController();
        return !slot->IsOccupied() || (car && car->IsFull());
    });
    if (goesOn) return;
    // A loss sets no flag, unlike a win: after another slot is opened the same level can still be
    // won, or lost again.
    Engine::Log::Info("Lose");
    BoardEvents::Tell([&](IBoardListener& listener) { listener.OnLevelEnd(false); });
    if (IScreenPlay* screen = ScreenPlay()) screen->ShowEndGamePopup(false);
}

// Lists a car once, however often it is reported. As long as it is listed, the end of the level is
// not checked.
void LevelManager::OnCardMovingToParkingSlot(CarController* carController) {
    if (!carController) return;
    const bool listed = std::any_of(_carsMovingToParkingSlot.begin(), _carsMovingToParkingSlot.end(),
                                    [carController](const auto& c) { return c.Raw() == carController; });
    if (!listed) _carsMovingToParkingSlot.emplace_back(carController);
}

// The counterpart of OnCardMovingToParkingSlot. It does not check for the end itself, and a car
// that is not listed changes nothing.
void LevelManager::OnCardMovedToParkingSlot(CarController* carController) {
    std::erase_if(_carsMovingToParkingSlot, [carController](const auto& c) { return c.Raw() == carController; });
}

void LevelManager::SetValueChallenge(CarType carType) { _challengeTemp.Count(carType); }

ChallengeTemp LevelManager::ChallengeTempAtEnd() const {
    // Counting goes on in a copy, so asking several times does not count a car twice.
    ChallengeTemp counts = _challengeTemp;
    // A slot lets go of its car when the car's last passenger sits down (and counts it then), so a
    // car still held whose seats are all taken is one that fills after the win.
    const auto boarding = [&counts](const ParkingSlotController* slot) {
        const CarController* car = slot ? slot->GetCarController() : nullptr;
        if (car && car->IsFull()) counts.Count(car->GetCarType());
    };
    for (const auto& slot : _parkingSlots) boarding(slot.Get());
    boarding(_vipParkingSlot.Get());
    return counts;
}

// Tops up the cars in the normal slots, one slot after the other, with taps off until the last is
// done. A slot is finished when it is empty, its car is full or the line has nobody to send.
Engine::Task<> LevelManager::FillAllParkingCar() {
    UITouchHandler::EnabledTouch = false;
    // The line and the slots are copied into the coroutine, so the code after the waits does not
    // touch the manager's members.
    const Engine::Ref<CustomerLineController> lineRef = _customerLineController;
    const std::vector<Engine::Ref<ParkingSlotController>> slots = _parkingSlots;
    for (const auto& s : slots) {
        // Each round asks again for the line, the slot and the car, since any of them may have
        // gone or changed during the waits.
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

// ------------------------------------------------------------------ Sort and Shuffle

namespace {

// Sort and shuffle report "start" and "end". The helicopter can also report "refused", in which
// case neither of the others follows.
void ReportPowerup(const char* name, const char* phase) {
    BoardEvents::Tell([&](IBoardListener& listener) { listener.OnPowerup(name, phase); });
}

void ReportHelicopter(const char* phase) {
    BoardEvents::Tell([&](IBoardListener& listener) { listener.OnHelicopter(phase); });
}

bool Contains(const std::vector<CarController*>& cars, const CarController* car) {
    return std::find(cars.begin(), cars.end(), car) != cars.end();
}

// Cars grouped by size, groups in the order each size first occurs, cars in list order.
std::vector<std::vector<CarController*>> GroupByCarType(const std::vector<CarController*>& cars) {
    std::vector<std::vector<CarController*>> groups;
    for (CarController* car : cars) {
        // A group is created with its first car, so front() exists. Types A, B, A give the groups
        // {A, A} and {B}.
        auto group = std::find_if(groups.begin(), groups.end(), [car](const std::vector<CarController*>& g) {
            return g.front()->GetCarType() == car->GetCarType();
        });
        if (group == groups.end()) {
            groups.push_back({car});
        } else {
            group->push_back(car);
        }
    }
    return groups;
}

}  // namespace

void LevelManager::SetFeatureButtonsAvailable(bool isAvailable) const {
    if (IScreenPlay* screen = ScreenPlay()) screen->SetAvailableFeatureBtns(isAvailable);
}

// The filter shared by GetPlayableCars and GetCarInPlayground: cars that exist, are active and are
// still waiting, in list order. With playableOnly the blocked ones drop out as well.
std::vector<CarController*> LevelManager::CarsWaitingInTheLot(bool playableOnly) const {
    // A pooled car that came out of a tunnel may be listed twice; it is still one car with one colour.
    std::vector<CarController*> out;
    for (const auto& c : _cars) {
        CarController* car = c.Get();
        if (!car || !car->GetGameObject().ActiveInHierarchy() || car->Car_State() != CarController::CarState::Waiting)
            continue;
        if (Contains(out, car) || (playableOnly && car->IsBlocked())) continue;
        out.push_back(car);
    }
    return out;
}

std::vector<CarController*> LevelManager::GetPlayableCars() const { return CarsWaitingInTheLot(true); }

std::vector<CarController*> LevelManager::GetCarInPlayground() const { return CarsWaitingInTheLot(false); }

// Picks cars by preference: parked ones with free seats, then one reachable car for each colour
// not chosen yet, then other reachable cars. The order counts, because RearrangeCustomers gives
// the front of the line to the first.
std::vector<CarController*> LevelManager::SelectCarsForSorting(int maxCarCount) const {
    // A negative count would turn into a huge unsigned number, so it is raised to 0 first.
    const std::size_t most = static_cast<std::size_t>(std::max(maxCarCount, 0));
    std::vector<CarController*> selected;
    for (const auto& s : _parkingSlots) {
        if (selected.size() >= most) return selected;
        const ParkingSlotController* slot = s.Get();
        CarController* car = slot && slot->IsOccupied() ? slot->GetCarController() : nullptr;
        if (car && !car->IsFull()) selected.push_back(car);
    }
    if (selected.size() >= most) return selected;
    const std::vector<CarController*> playable = GetPlayableCars();
    // Colours nobody in the list has yet come first, so the head of the line serves as many colours as
    // the player can reach.
    for (CarController* car : playable) {
        if (selected.size() >= most) return selected;
        // The list grows during this loop. With colour 0 parked and 0, 2, 2 reachable, this pass
        // adds the first car of colour 2; the pass below adds the car of colour 0 and the other 2.
        const bool newColour = std::none_of(selected.begin(), selected.end(), [car](const CarController* listed) {
            return listed->GetColorType() == car->GetColorType();
        });
        if (newColour) selected.push_back(car);
    }
    for (CarController* car : playable) {
        if (selected.size() >= most) return selected;
        if (!Contains(selected, car)) selected.push_back(car);
    }
    return selected;
}

// Builds the front of the line in blocks, one for each car, no longer than its free seats. With 2
// seats for colour 0, then 4 for colour 2 and only three such passengers, the blocks take places 0
// to 1 and 2 to 4, and `start` ends at 5.
void LevelManager::RearrangeCustomers(const std::vector<CarController*>& selectedCars) {
    CustomerLineController* line = _customerLineController.Get();
    if (!line) return;
    int start = 0;
    int moved = 0;
    for (const CarController* car : selectedCars) {
        if (!car || car->IsFull()) continue;
        const int free = car->GetRemainingCapacity();
        // Searching from `start` leaves out passengers already placed for earlier cars, so two
        // cars of one colour get different people.
        const std::vector<CustomerController*> candidates = line->GetCustomersByColor(car->GetColorType(), start);
        const int n = std::min(free, static_cast<int>(candidates.size()));
        bool capped = false;
        for (int j = 0; j < n && !capped; ++j) {
            line->MoveCustomerToIndex(candidates[static_cast<std::size_t>(j)], start + j);
            // The limit counts moves over all cars together and can end a block halfway; the outer
            // loop then stops too.
            capped = ++moved >= MaxSortedCustomers;
        }
        if (capped) break;
        start += n;
    }
    // Called once after the last move, also when the limit cut the work short.
    line->UpdateCustomerPositions(0.25f);
}

Engine::Task<> LevelManager::PerformSortFeature() {
    UITouchHandler::EnabledTouch = false;
    SetFeatureButtonsAvailable(false);
    ReportPowerup("sort", "start");
    const std::vector<CarController*> selected = SelectCarsForSorting(6);
    for (const CarController* car : selected)
        Engine::Log::Info("Selected car: " + car->GetGameObject().Name() + CarTypeName(car->GetCarType()) + " | " +
                          ColorTypeName(car->GetColorType()));
    RearrangeCustomers(selected);
    co_await Engine::DelayMs(500);
    UITouchHandler::EnabledTouch = true;
    SetFeatureButtonsAvailable(true);
    ReportPowerup("sort", "end");
    // The new head of the line may fit a car that was already parked, and nothing else here would
    // start the boarding.
    StartServingCustomer();
}

Engine::Task<> LevelManager::PerformShuffleFeature() {
    UITouchHandler::EnabledTouch = false;
    SetFeatureButtonsAvailable(false);
    ReportPowerup("shuffle", "start");
    const std::vector<CarController*> cars = GetCarInPlayground();
    // Aims for 70 percent of the waiting cars, rounded up: 5 cars give 3.5, so 4.
    const std::size_t target =
        static_cast<std::size_t>(Engine::Math::CeilToInt(static_cast<float>(cars.size()) * 0.7f));
    const std::vector<std::vector<CarController*>> groups = GroupByCarType(cars);

    // One car of every colour of every size first: those are the swaps the player notices.
    std::vector<CarController*> selection;
    for (const std::vector<CarController*>& group : groups) {
        std::vector<ColorType> seen;
        for (CarController* car : group) {
            // A group with the colours 0, 0, 2 adds its first car of colour 0 and the one of
            // colour 2; the other 0 can still come in below.
            if (std::find(seen.begin(), seen.end(), car->GetColorType()) != seen.end()) continue;
            seen.push_back(car->GetColorType());
            selection.push_back(car);
        }
        // Tested after a whole group, so the selection may end up larger than the target.
        if (selection.size() >= target) break;
    }
    if (selection.size() < target) {
        for (const std::vector<CarController*>& group : groups) {
            // The copy holds the selection before this group. That is enough to compare with,
            // because no car occurs twice within a group.
            const std::vector<CarController*> before = selection;
            for (CarController* car : group)
                if (!Contains(before, car)) selection.push_back(car);
            if (selection.size() >= target) break;
        }
    }

    // Colours move only between cars of one size, so the seats of each colour stay as many as before.
    for (const std::vector<CarController*>& group : GroupByCarType(selection)) {
        // A lone car has no partner of its size to trade colours with.
        if (group.size() < 2) continue;
        std::vector<ColorType> colours;
        for (const CarController* car : group) colours.push_back(car->GetColorType());
        const std::optional<std::vector<ColorType>> result = GenerateDerangement(colours);
        // The group keeps its colours when no arrangement was found, as happens when its cars all
        // share one colour.
        if (!result) continue;
        for (std::size_t i = 0; i < group.size(); ++i) {
            // Read before SetColorType, because ShowColorChange needs the colour the car had until
            // now.
            const Engine::Vector4 before = group[i]->BodyColor();
            group[i]->SetColorType((*result)[i]);
            group[i]->ChangeColor();
            group[i]->ShowColorChange(before);
        }
    }

    // No boarding is started after this, unlike after the sort: the recoloured cars were waiting
    // in the lot, so what the parked cars can take has not changed.
    co_await Engine::DelayMs(500);
    UITouchHandler::EnabledTouch = true;
    SetFeatureButtonsAvailable(true);
    ReportPowerup("shuffle", "end");
}

// Shuffles until no position keeps its colour, comparing colours and not cars. {0, 2} can only
// become {2, 0}. {0, 0, 2} has no solution, as two zeros cannot both avoid the first two places.
// The result is empty after 100 tries, so the caller has to expect a failure.
std::optional<std::vector<ColorType>> LevelManager::GenerateDerangement(const std::vector<ColorType>& original) {
    if (original.size() < 2) return std::nullopt;
    std::vector<ColorType> copy = original;
    Engine::Random& random = Engine::Random::Shared();
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Fisher-Yates on the result of the attempt before.
        for (int n = static_cast<int>(copy.size()); n >= 2; --n) {
            // Relies on Range leaving out its upper bound: k has to stay within 0 to n - 1, as n
            // starts at the size of the list.
            const int k = random.Range(0, n);
            std::swap(copy[static_cast<std::size_t>(k)], copy[static_cast<std::size_t>(n - 1)]);
        }
        bool everyoneMoved = true;
        for (std::size_t i = 0; i < copy.size() && everyoneMoved; ++i) everyoneMoved = copy[i] != original[i];
        if (everyoneMoved) return copy;
    }
    return std::nullopt;
}

// ------------------------------------------------------------------ helicopter

bool LevelManager::IsVipSpotTaken() const {
    const ParkingSlotController* vip = _vipParkingSlot.Get();
    if (!vip) return false;
    if (vip->IsOccupied()) return true;
    // A slot can have let go of a full car that still stands on it, so the cars themselves are
    // asked as well.
    return std::any_of(_cars.begin(), _cars.end(), [vip](const auto& c) {
        const CarController* car = c.Get();
        return car && car->GetGameObject().ActiveInHierarchy() && car->Car_State() == CarController::CarState::Parking &&
               car->GetParkingSlotController() == vip;
    });
}

// Refuses during another use, while passengers are being served and while the VIP slot is taken.
// Blocked cars count as candidates, so a lot from which no car can drive out still qualifies.
bool LevelManager::CanPerformHelicopterFeature() const {
    if (_isPerformingHelicopterFeature || _isServingCustomer) return false;
    if (!_vipParkingSlot || !_helicopterController || IsVipSpotTaken()) return false;
    return !GetCarInPlayground().empty();
}

// Storing the car is what ends the wait in PerformHelicopterFeature; a null car leaves that wait
// running.
void LevelManager::OnCarChoosedForHelicopterFeature(CarController* carController) {
    _helicopterCar = carController;
    if (carController) carController->SetParkingSlotController(_vipParkingSlot.Get());
}

// The ending PerformHelicopterFeature uses for a finished ride as well as for one cut short by a
// missing helicopter, a lost car or a lack of passengers. It undoes what the start changed: taps,
// buttons and the visible VIP slot.
void LevelManager::EndHelicopterFeature() {
    UITouchHandler::EnabledTouch = true;
    _isPerformingHelicopterFeature = false;
    _helicopterCar = nullptr;
    if (ParkingSlotController* vip = _vipParkingSlot.Get()) vip->ShowHide(false);
    SetFeatureButtonsAvailable(true);
    ReportPowerup("helicopter", "end");
}

// Ends a use from outside when a new set-up begins. Unlike EndHelicopterFeature it leaves taps
// alone, because LoadLevelConfig enables them at its own end.
void LevelManager::AbandonHelicopterFeature() {
    if (!_isPerformingHelicopterFeature) return;
    // The waiting coroutine compares this number with its own after each wait and returns on a
    // mismatch, without touching the new board.
    ++_helicopterFlow;
    if (CarController* car = _helicopterCar.Get()) {
        // The car may hang under another parent during the flight. InitCar pools only what lies
        // under the car parent, so a car not put back would stay on the new board.
        Engine::Transform* parent = CarParent();
        if (parent && car->GetTransform().Parent() != parent) car->GetTransform().SetParent(parent, true);
    }
    if (ParkingSlotController* vip = _vipParkingSlot.Get(); vip && vip->IsOccupied()) vip->OnCarUnParked();
    if (IScreenPlay* screen = ScreenPlay()) screen->HideMessageBox();
    _isPerformingHelicopterFeature = false;
    _helicopterCar = nullptr;
    SetFeatureButtonsAvailable(true);
    ReportPowerup("helicopter", "end");
}

// Runs in stages: the player picks a car, the helicopter carries it to the VIP slot, passengers of
// the line fill it, and the use ends when it drives off. The board can be rebuilt during any of
// the waits, hence the repeated comparison of the flow number.
Engine::Task<> LevelManager::PerformHelicopterFeature() {
    // Nothing to carry, or the board is busy: the use ends here without any effect.
    if (!CanPerformHelicopterFeature()) {
        ReportPowerup("helicopter", "refused");
        co_return;
    }
    const int flow = ++_helicopterFlow;
    _vipParkingSlot->ShowHide(true);
    // Cleared before the wait, or the car of an earlier use would count as the choice.
    _helicopterCar = nullptr;
    _isPerformingHelicopterFeature = true;
    SetFeatureButtonsAvailable(false);
    ReportPowerup("helicopter", "start");
    BoardEvents::ShowMessage(HelicopterChooseText);
    ReportHelicopter("choose");

    // The player's tap on a waiting car chooses it (CarController::OnTouched); there is no way back.
    const Engine::Ref<LevelManager> self(this);
    Engine::WaitUntil chosen([self, flow] {
        const LevelManager* manager = self.Get();
        return !manager || manager->_helicopterFlow != flow || manager->_helicopterCar;
    });
    co_await chosen;
    // An abandoned use was already cleaned up and reported by AbandonHelicopterFeature, so there
    // is nothing left to do.
    if (_helicopterFlow != flow) co_return;

    const Engine::Ref<CarController> car = _helicopterCar;
    // The Ref alone cannot tell that the pool has given the same object out as another car. A
    // changed generation does, and carGone treats it as lost.
    const int life = car->Generation();
    const auto carGone = [car, life] {
        const CarController* c = car.Get();
        return !c || c->Generation() != life;
    };
    if (IScreenPlay* screen = ScreenPlay()) screen->HideMessageBox();
    UITouchHandler::EnabledTouch = false;
    HelicopterController* helicopter = _helicopterController.Get();
    if (!helicopter) {
        EndHelicopterFeature();
        co_return;
    }
    helicopter->GetGameObject().SetActive(true);
    co_await helicopter->MoveCarToVIPParkingSlot(car, _vipParkingSlot);
    if (_helicopterFlow != flow) co_return;
    ParkingSlotController* vip = _vipParkingSlot.Get();
    if (carGone() || !vip) {
        EndHelicopterFeature();
        co_return;
    }

    // The slot is claimed and the state set here because this car was flown in and did not come
    // through GetPath.
    vip->OnCarParked(car.Get());
    car->SetState(CarController::CarState::Parking);
    bool lineRanOut = false;
    // ServeHeadOfLine looks only at _parkingSlots, so a car in the VIP slot has to be filled by
    // this loop. An empty Ref from FillCar means that no passenger could be sent.
    while (!carGone() && !car->IsFull()) {
        CustomerLineController* line = _customerLineController.Get();
        if (!line) break;
        const Engine::Ref<CustomerController> sent = co_await line->FillCar(car);
        if (_helicopterFlow != flow) co_return;
        if (!sent) {
            lineRanOut = true;
            break;
        }
    }

    if (lineRanOut || carGone()) {
        // Nobody more of its colour waits: the car would never fill and leave. The use ends as if it
        // had left, and the end-of-level rule decides with taps back on.
        ReportHelicopter("unfilled");
        // Freed only while it still holds this car, so a different occupant keeps its place.
        if (ParkingSlotController* slot = _vipParkingSlot.Get(); slot && slot->GetCarController() == car.Get())
            slot->OnCarUnParked();
        EndHelicopterFeature();
        StartServingCustomer();
        if (CustomerLineController* line = _customerLineController.Get()) line->UpdateCustomerPositions(0.25f);
        co_return;
    }

    // Passengers were taken out of the line, so its head may have changed and may now fit a car in
    // a normal slot.
    StartServingCustomer();
    if (CustomerLineController* line = _customerLineController.Get()) line->UpdateCustomerPositions(0.25f);
    // Being full is not enough, since the slot should stay visible until the car moves off. A lost
    // or reused car ends the wait too; it would otherwise never be fulfilled.
    Engine::WaitUntil leaving([self, flow, car, life] {
        const LevelManager* manager = self.Get();
        const CarController* c = car.Get();
        if (!manager || manager->_helicopterFlow != flow || !c || c->Generation() != life) return true;
        return c->IsFull() && c->Car_State() == CarController::CarState::MovingToExit;
    });
    co_await leaving;
    if (_helicopterFlow != flow) co_return;
    co_await Engine::Delay(0.1);
    if (_helicopterFlow != flow) co_return;
    EndHelicopterFeature();
}

// ------------------------------------------------------------------ reading

CustomerLineController* LevelManager::GetCustomerLineController() const { return _customerLineController.Get(); }

// Entries whose car is gone stay in as null, so that position i matches the index used by
// IndexOfCar. Callers have to test each pointer, as LoadLevelConfig does.
std::vector<CarController*> LevelManager::Cars() const {
    std::vector<CarController*> out;
    out.reserve(_cars.size());
    for (const auto& c : _cars) out.push_back(c.Get());
    return out;
}

// Keeps null entries like Cars, so positions agree with IndexOfSlot.
std::vector<ParkingSlotController*> LevelManager::ParkingSlots() const {
    std::vector<ParkingSlotController*> out;
    out.reserve(_parkingSlots.size());
    for (const auto& s : _parkingSlots) out.push_back(s.Get());
    return out;
}

ParkingSlotController* LevelManager::VipParkingSlot() const { return _vipParkingSlot.Get(); }

HelicopterController* LevelManager::GetHelicopterController() const { return _helicopterController.Get(); }

std::vector<TunnelController*> LevelManager::Tunnels() const {
    std::vector<TunnelController*> out;
    out.reserve(_tunnelControllers.size());
    for (const auto& t : _tunnelControllers) out.push_back(t.Get());
    return out;
}

int LevelManager::IndexOfTunnel(const TunnelController* tunnel) const {
    if (!tunnel) return -1;
    for (std::size_t i = 0; i < _tunnelControllers.size(); ++i)
        if (_tunnelControllers[i].Raw() == tunnel) return static_cast<int>(i);
    return -1;
}

Engine::Transform* LevelManager::ExitPoint() const { return _exitPoint ? &_exitPoint->GetTransform() : nullptr; }

// Finds the first entry, which for a pooled car listed twice is the one of its earlier life. A
// null car, an unlisted one or one that no longer exists gives -1.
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

// Leaves out cars that are gone, unlike Cars, so the result can be shorter than the stored list
// and its positions carry no meaning.
std::vector<CarController*> LevelManager::CarsMovingToParkingSlot() const {
    std::vector<CarController*> out;
    for (const auto& c : _carsMovingToParkingSlot)
        if (CarController* car = c.Get()) out.push_back(car);
    return out;
}
