// The player's persistent state: one model made at start-up that owns the saved record for the
// whole run. Every other part of the game reads the player's progress through it and changes it
// only through its operations, each of which rewrites the save file before it returns.
//
// The save lives at DataDirectory() + "/corvane-save.json" and is always replaced whole and
// atomically, so a crash leaves the previous save. A save that cannot be read whole (not JSON,
// members of the wrong kind or out of SaveLimits, an unreadable file) is logged with the file and
// the member, and copied aside beside it before it is rewritten, so the player's data is never
// lost without a trace; so is a save whose members differ from those the model writes. A save
// that can neither be read nor copied aside is left as it is: the game plays a new game that it
// does not save, and says so (SaveNotice).
#pragma once

#include "app/Core/Observable.h"
#include "app/Domain/ChallengeData.h"
#include "app/Domain/GameData.h"
#include "engine/Object.h"
#include "engine/Task.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class Transform;
}
struct GameConfig;

namespace Game::Domain {

// Raises no notifications of its own: observers watch the record's resources and challenge.
class GameModel : public Core::Observable {
public:
    using Clock = std::function<SaveClock::time_point()>;
    using ChallengeLoader = std::function<std::optional<ChallengeData>(int id)>;
    using GoldFlightRoutine = std::function<Engine::Task<>(Engine::Transform* start, Engine::Transform* target)>;

    // A model with no record yet; `clock` gives the current time (the system clock by default).
    explicit GameModel(Clock clock = {});
    ~GameModel() override;
    GameModel(const GameModel&) = delete;
    GameModel& operator=(const GameModel&) = delete;

    // ---- creation and persistence
    // Makes a model and loads (or creates) the record. Called once at start-up.
    static std::unique_ptr<GameModel> Load(const GameConfig& config, Clock clock = {});
    // Loads the record on this model; with one already loaded it only writes the file.
    Domain::GameData& Prepare(const GameConfig& config);
    static std::filesystem::path GetGameSavePath();
    // Writes the whole record. False, with an error logged, when the file could not be written:
    // the change stays in memory and the next successful write stores it.
    bool SaveGame();
    bool SaveGameData();
    Domain::GameData& GameData() { return _gameData; }
    const Domain::GameData& GameData() const { return _gameData; }
    // For the player, when the save is left alone and progress is not being saved; else empty.
    const std::string& SaveNotice() const { return _saveNotice; }

    // ---- reading
    int CurLevel() const { return _gameData.Level; }
    std::string CurLevelStr() const;  // the level being played: "1" for a new game
    int CurSort() const;              // the stocks, truncated towards zero
    int CurShuffle() const;
    int CurHelicopter() const;
    int CurHint() const;
    float GetGold() const { return _gameData.Gold.Value; }
    float GetPoint() const { return _gameData.Point.Value; }
    ChallengeModel& CurChallenge() { return _gameData.Challenge; }
    bool IsSoundOn() const { return _gameData.IsSoundOn; }
    bool IsVibrateOn() const { return _gameData.IsVibrateOn; }
    const std::vector<int>& ItemUnlocks() const { return _gameData.ItemUnlocks; }
    bool IsShowPopupContinue4() const { return _gameData.PopupContinue4; }
    // Time read back; an unreadable text is logged and taken as now.
    SaveClock::time_point GetTime() const;
    // The model's clock: now, or what a test set.
    SaveClock::time_point CurrentTime() const { return Now(); }

    // ---- changing: each changes the record, then writes the file (the model never clamps)
    // Negative to spend. Without the effect Gold is notified at once; with it, when the coins land.
    void AddGold(float value, bool hasFx = false, Engine::Transform* posStart = nullptr,
                 Engine::Transform* positionTarget = nullptr);
    void AddSort(float value);
    void AddShuffle(float value);
    void AddHelicopter(float value);
    // A won level, in one write: `challengeVehicles` added to the current challenge (its tiers
    // settled), the items not yet unlocked appended in order, one more level and `goldReward`. A
    // kill at any moment leaves the save with the whole win or none of it, so a level replayed
    // after a crash never counts its vehicles twice. The gold counter hears of the gold only through
    // FlyGold (the coins of the win panel), so the reward is never lost with a screen that is gone
    // before its coins fly.
    void SettleWin(int challengeVehicles, const std::vector<int>& items, float goldReward);
    void AddHint(float value);
    // The first loss of the level being played gives one hint, once per level; true when it did.
    bool GiveFreeHintForLoss();
    // Flies coins from `posStart` to `positionTarget` and tells the gold counter when they land; the
    // gold itself was already credited.
    void FlyGold(Engine::Transform* posStart = nullptr, Engine::Transform* positionTarget = nullptr);
    void SetSound(bool value);
    void SetVibrate(bool value);
    // Appends an item not yet unlocked; an id already present changes and writes nothing.
    void SetItemUnlock(int id);
    void ShowPopupContinue4(bool isShow);
    void SaveTime();
    // Adds `value` vehicles to the current challenge and settles the tiers they reach, in one write:
    // each ValueRequire vehicles reach the next tier not yet reached and are taken from Value, so
    // Value never drops below what it was before the tier was reached; vehicles beyond the last
    // tier stay in Value for the next challenge. IdReward is the last tier reached (-1: none).
    void SetValueChallenge(int value);
    // Tier `idx` is reached and its reward not yet collected.
    bool IsTierClaimable(int idx) const;
    bool IsTierClaimed(int idx) const;
    // Pays tier `idx`'s reward and marks it claimed in one write; once every tier is claimed the next
    // challenge starts (its claims built, the carried Value settled). The reward is returned; none,
    // with nothing paid, when the tier is not claimable (a second tap, an unknown index). Gold flies
    // from `flyFrom` when given.
    std::optional<RewardData> ClaimChallengeReward(int idx, Engine::Transform* flyFrom = nullptr);
    // Builds the current challenge's claims when there are none (one per tier, those already reached
    // complete) and settles its tiers; then writes.
    void CreateChallengeData(const ChallengeData* challengeData);
    // The same for the configured current challenge.
    void EnsureChallengeClaims();

    // ---- purchases
    enum class GrantResult { Granted, AlreadyGranted, NotSaved };
    // Pays a store transaction's rewards and records its id, in one write of the save. A transaction
    // already recorded pays nothing (AlreadyGranted). When the write fails the record is left as it
    // was (NotSaved), so the store is not told to forget a purchase the save does not hold.
    GrantResult GrantPurchase(const std::string& transactionId, const std::vector<RewardData>& rewards);
    bool HasTransaction(std::string_view transactionId) const;
    // Pays rewards that have no transaction (the free pack) in one write.
    bool GrantRewards(const std::vector<RewardData>& rewards);

    // ---- observers for tools
    // Told after every successful write, with the record written.
    static void SetSaveObserver(std::function<void(const Domain::GameData&)> observer);
    // Tests: called between paying a claim's reward and marking it; may throw to stand for a crash.
    static inline std::function<void()> ClaimFaultHook;

    // ---- hooks set by the screens
    // The configuration of challenge `id`; unset or empty means there is no such challenge.
    ChallengeLoader LoadChallengeData;
    // Flies coins from `start` to `target` and completes when they have landed. Unset, Gold is
    // notified after the next frame (at once when no world runs).
    GoldFlightRoutine GoldFlight;

private:
    static void LogMemberMismatch(const std::string& file, const GameSaveParse& parsed);
    Domain::GameData& LoadGameData(const GameConfig& config);
    SaveClock::time_point Now() const;
    std::optional<ChallengeData> FindChallenge(int id) const;
    void Changed(Resource& resource, float value);
    // Marks the tiers Value reaches; true when anything changed.
    bool SettleTiers(const ChallengeData& data);
    void NotifyGold(Engine::Transform* start, Engine::Transform* target);

    static constexpr std::string_view _gameSaveFilename = "/corvane-save.json";
    Clock _clock;
    Domain::GameData _gameData;
    bool _loaded = false;
    std::string _saveNotice;  // set when the save file is left alone for this run
    // Lets a coin flight that outlives the model skip its notification.
    std::shared_ptr<Engine::LifeToken> _life = std::make_shared<Engine::LifeToken>();
};

}  // namespace Game::Domain
