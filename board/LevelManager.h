// The board's scene singleton: it owns one level at a time. It builds the level from its
// configuration (colour remapping, background, passenger line, open slots, cars from the pool, then
// taps on), hands out routes and slots to cars leaving the lot, serves the head of the line into
// parked cars of its colour, decides whether the level is won or lost, opens locked slots and
// continues a lost level. It also performs the three power-ups: Sort (the passengers who fit the
// parked and next playable cars to the head of the line), Shuffle (colours exchanged among same-size
// cars still in the lot) and Helicopter (a chosen car carried to the VIP slot and filled there).
//
// A level that cannot be built (no level file, a file the loader refuses, a level the configuration
// cannot paint) is never half-built: the level manager shows the reason in the play screen's message
// box, leaves the board untouched with taps off, and waits for the next start.
//
// Its lists hold cars, slots and tunnels through handles; cars are pooled, so a car object may be
// listed twice when the pool hands it out again during one level.
#pragma once

#include "board/BoardTypes.h"
#include "board/ChallengeTemp.h"
#include "board/LevelConfig.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "engine/Ui/Text.h"
#include "services/Singleton.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CarController;
class CustomerController;
class CustomerLineController;
class HelicopterController;
class LevelBounding;
class ParkingSlotController;
class TunnelController;
class UITouchHandler;
class IScreenPlay;
struct GameConfig;

class LevelManager : public Singleton<LevelManager> {
public:
    // What the scene sets.
    struct SceneSetup {
        UITouchHandler* TouchHandler = nullptr;
        std::vector<ParkingSlotController*> ParkingSlots;  // unlock order = filling order = serving order
        ParkingSlotController* VipParkingSlot = nullptr;
        HelicopterController* Helicopter = nullptr;
        CustomerLineController* CustomerLine = nullptr;
        Engine::GameObject* ExitPoint = nullptr;
        Engine::GameObject* CarParent = nullptr;     // else the child "Cars"
        Engine::GameObject* TunnelParent = nullptr;  // else the child "Tunnels"
        Engine::GameObject* InGameBackgroundContainer = nullptr;
        Engine::Text* TxtTotalCustomers = nullptr;   // else taken from the first background
    };
    void Setup(const SceneSetup& setup);

    void Awake() override;

    // ---- level set-up and lifecycle
    // Builds the level at the player's saved index.
    void StartLevel();
    // Builds `levelConfig` (tools: a level file given by path; `file` names it in messages). False,
    // with the reason shown, when the level cannot be built.
    bool StartLevel(std::shared_ptr<const LevelConfig> levelConfig, const std::string& file);
    // Rebuilds the current level from the same configuration (retry after a loss).
    void ResetLevel();
    void SetupLevelConfig();
    Engine::Task<> LoadLevelConfig(std::shared_ptr<const LevelConfig> levelConfig);
    void RandomColorMapping();
    ColorType GetColorTypeFromRandomMapping(ColorType colorType) const;
    Engine::Task<> LoadInGameBackground(InGameBackgoundType inGameBackgoundType);
    void InitParkingSlot();
    void InitCar(const GameConfig& gameConfig);
    // A car out of a tunnel: from the pool under the car container, remapped, initialised and listed.
    CarController* SpawnCar(CarType carType, ColorType colorType, const Engine::Vector3& position,
                            const Engine::Quaternion& rotation);
    // The level's tunnels, from the pool under the tunnel container, each started with its queue.
    void InitTunnel(const GameConfig& gameConfig);
    void UITotalCustomerRefresh();

    // ---- slots and routes
    std::pair<std::deque<Engine::Vector3>, ParkingSlotController*> GetPath(CarController* car,
                                                                        const LevelBounding* levelBounding);
    ParkingSlotController* GetFreeParkingSlot() const;
    std::deque<Engine::Vector3> GetMoveToExitPath(CarController* carController,
                                                  ParkingSlotController* parkingSlotController) const;
    bool HasSlotLock() const;
    void UpdateParcentUnlock();
    // Continue after a loss: fill the parked cars from the line and open the next locked slot.
    void PayGoldOrWatchAds();
    void Unlock1ParkingSlot();

    // ---- serving and the end of a level
    void StartServingCustomer();
    Engine::Task<> ServingCustomer();
    bool IsNeedToCheckEndGame() const;
    void CheckEndGame();
    static int GetMaxCustomer(CarType carType) { return SeatCount(carType); }
    void OnCardMovingToParkingSlot(CarController* carController);
    void OnCardMovedToParkingSlot(CarController* carController);
    void SetValueChallenge(CarType carType);
    Engine::Task<> FillAllParkingCar();

    // ---- Sort and Shuffle
    // Taps and power-up buttons off; the passengers who fit the parked cars, then the cars that can
    // drive out next, go to the head of the line; half a second later taps and buttons are back and
    // serving starts.
    Engine::Task<> PerformSortFeature();
    // Taps and power-up buttons off; at least seven in ten of the cars waiting in the lot exchange
    // colours with cars of their size so that each changes colour; half a second later taps and
    // buttons are back. Seats per colour in the lot stay as they were.
    Engine::Task<> PerformShuffleFeature();
    // Cars in slots that are not full (slot order), then playable cars of colours not listed yet, then
    // other playable cars; at most maxCarCount.
    std::vector<CarController*> SelectCarsForSorting(int maxCarCount) const;
    // Car by car, the passengers of its colour that fill its free seats go to the head of the line;
    // at most 30 passengers move.
    void RearrangeCustomers(const std::vector<CarController*>& selectedCars);
    // The line as RearrangeCustomers would leave it, without touching it.
    std::vector<CustomerController*> SortedLine(const std::vector<CarController*>& selectedCars) const;
    // Whether a Sort would move any passenger now; a power-up is paid for only when it would.
    bool CanPerformSortFeature() const;
    // The cars a Shuffle recolours: one of each colour of each size first, then the others, until at
    // least seven in ten of the waiting cars are chosen.
    std::vector<CarController*> SelectCarsForShuffling() const;
    // Whether a Shuffle would change the colour of any car now: two or more chosen cars of one size
    // whose colours can be exchanged so that each changes.
    bool CanPerformShuffleFeature() const;
    // Cars waiting in the lot whose way out is clear, in list order, each car once.
    std::vector<CarController*> GetPlayableCars() const;
    // Cars waiting in the lot, blocked or not, in list order, each car once.
    std::vector<CarController*> GetCarInPlayground() const;
    // A reordering in which no element stays where it was, drawn from the shared random source in at
    // most 100 shuffles; none for fewer than two elements or when none was found.
    static std::optional<std::vector<ColorType>> GenerateDerangement(const std::vector<ColorType>& original);
    static constexpr int MaxSortedCustomers = 30;

    // ---- helicopter
    // The whole use of the helicopter: the player chooses a waiting car, the helicopter carries it to
    // the VIP slot, passengers of its colour fill it from anywhere in the line, and once it leaves taps
    // and buttons are back. When the line holds nobody more of its colour the use ends there, as if
    // the car had left, and the end-of-level rule runs.
    Engine::Task<> PerformHelicopterFeature();
    // Whether PerformHelicopterFeature would run now: no use running, no serving running, a car waiting
    // in the lot, and the VIP slot clear. Callers that spend a helicopter ask first.
    bool CanPerformHelicopterFeature() const;
    bool IsPerformingHelicopterFeature() const { return _isPerformingHelicopterFeature; }
    // The helicopter use waits for the player to tap a car.
    bool IsWaitingForHelicopterChoice() const { return _isPerformingHelicopterFeature && !_helicopterCar; }
    // The car tapped while the player chooses one for the helicopter: it will go to the VIP slot.
    void OnCarChoosedForHelicopterFeature(CarController* carController);
    static constexpr const char* HelicopterChooseText = "Choose a vehicle to move to the VIP space";

    // Progress towards the level's item reward, 0..100, rounded; reset at every start and restart.
    float CurPercentUnlock = 0.f;
    // Told the unlock progress (0..1) each time a car fills up; set by the play screen.
    std::function<void(float)> CarExitEventCallback;

    // ---- reading
    const LevelConfig* GetLevelConfig() const { return _levelConfig.get(); }
    CustomerLineController* GetCustomerLineController() const;
    const ChallengeTemp& GetChallengeTemp() const { return _challengeTemp; }
    // The level's filled cars as a win finds them: those already counted, plus every parked car
    // whose seats are all taken by passengers still walking to it. A level is won as soon as the
    // line is empty, before its last cars have filled, and those cars count too.
    ChallengeTemp ChallengeTempAtEnd() const;
    // Every car of the level in creation order (cars of tunnels appended); may hold gone cars.
    std::vector<CarController*> Cars() const;
    std::vector<ParkingSlotController*> ParkingSlots() const;
    ParkingSlotController* VipParkingSlot() const;
    HelicopterController* GetHelicopterController() const;
    // The level's tunnels in build order.
    std::vector<TunnelController*> Tunnels() const;
    // The place of the tunnel in the tunnel list, or -1.
    int IndexOfTunnel(const TunnelController* tunnel) const;
    Engine::Transform* ExitPoint() const;
    // The first place of the car in the car list, or -1.
    int IndexOfCar(const CarController* car) const;
    // The place of the slot in the slot list, or -1 (the VIP slot is not in it).
    int IndexOfSlot(const ParkingSlotController* slot) const;
    bool IsServingCustomer() const { return _isServingCustomer; }
    // Cars given a slot and still driving to it.
    std::vector<CarController*> CarsMovingToParkingSlot() const;
    // A set-up task has not reached its end yet.
    bool IsSettingUp() const { return _setupsRunning > 0; }
    // Why the last start could not build its level (empty after a start that built one).
    const std::string& RefusalText() const { return _refusalText; }
    // The file the current level was read from.
    const std::string& LevelFile() const { return _levelFile; }
    const std::map<ColorType, ColorType>& ColorRemapping() const { return _randomColorMapping; }
    Engine::GameObject* InGameBackground(InGameBackgoundType type) const;

private:
    Engine::Transform* CarParent();
    Engine::Transform* TunnelParent();
    // Checks a level against the configuration and starts building it; false (and the reason shown)
    // when it cannot be built.
    bool BuildIfSound(std::shared_ptr<const LevelConfig> levelConfig, const std::string& file);
    void Refuse(const std::string& text);
    Engine::Task<bool> ServeHeadOfLine();
    // Each waiting car once, in list order; with `playableOnly` only those whose way out is clear.
    std::vector<CarController*> CarsWaitingInTheLot(bool playableOnly) const;
    void SetFeatureButtonsAvailable(bool isAvailable) const;
    // A car left standing in the VIP slot by a use that could not fill it.
    bool IsVipSpotTaken() const;
    // Step 10 of a helicopter use: taps, buttons and the VIP slot back as they were.
    void EndHelicopterFeature();
    // A new level is built while a helicopter use runs: the use ends, and a car it carries goes back
    // to the car container so the set-up returns it to the pool with the others.
    void AbandonHelicopterFeature();
    static void SendStartLevelEvent();
    static IScreenPlay* ScreenPlay();

    Engine::Ref<UITouchHandler> _uiTouchHandler;
    std::vector<Engine::Ref<ParkingSlotController>> _parkingSlots;
    Engine::Ref<ParkingSlotController> _vipParkingSlot;
    Engine::Ref<HelicopterController> _helicopterController;
    Engine::Ref<CustomerLineController> _customerLineController;
    std::shared_ptr<const LevelConfig> _levelConfig;
    std::vector<Engine::Ref<CarController>> _cars;
    std::vector<int> _carLives;  // each entry's car life (its pool generation) when it was listed
    bool _levelWon = false;
    std::vector<Engine::Ref<TunnelController>> _tunnelControllers;
    Engine::Ref<Engine::GameObject> _exitPoint;
    Engine::Ref<Engine::GameObject> _carParent;
    Engine::Ref<Engine::GameObject> _tunnelParent;
    Engine::Ref<Engine::GameObject> _inGameBackgroundContainer;
    Engine::Ref<Engine::Text> _txtTotalCustomers;
    bool _txtTotalCustomersFromScene = false;
    bool _isPerformingHelicopterFeature = false;
    Engine::Ref<CarController> _helicopterCar;
    // Counts helicopter uses: a use that a new level abandoned stops at its next step.
    int _helicopterFlow = 0;
    std::map<ColorType, ColorType> _randomColorMapping;
    ChallengeTemp _challengeTemp;
    std::map<InGameBackgoundType, Engine::Ref<Engine::GameObject>> _inGameBackgrounds;
    bool _isServingCustomer = false;
    std::vector<Engine::Ref<CarController>> _carsMovingToParkingSlot;

    int _setupsRunning = 0;
    std::string _refusalText;
    std::string _levelFile;
};
