/*
 * Holds the player's record in memory, applies the game's changes to it and rewrites the whole
 * save file after a change. Loading must come first: until then SaveGame refuses to write, and it
 * also refuses for the whole session if an unreadable file could not be backed up. A change alters
 * _gameData, goes to disk through SaveGame and, for observed values, is announced with SetChanged;
 * the order of the last two differs between methods. Counted vehicles become completed tiers in
 * SettleTiers, which ClaimChallengeReward later pays out. Gold may be announced late, by a
 * coroutine that can outlive the model.
 */
#include "app/Domain/GameModel.h"

#include "board/GameConfig.h"
#include "engine/JsonFile.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Storage.h"
#include "engine/World.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

using Engine::Log;
namespace Storage = Engine::Storage;

namespace Game::Domain {
namespace {

// A stock as a whole count, truncated towards zero; values no int can hold saturate.
int WholeCount(const float value) {
    // Tested first because every comparison with NaN is false: it would pass both range checks and
    // reach the cast, which is undefined for it.
    if (std::isnan(value)) return 0;
    // The bound is 2^31, which a float holds exactly, while the largest int has no exact float.
    // The next float below is 2147483520, so whatever passes this line fits an int.
    if (value >= 2147483648.f) return std::numeric_limits<int>::max();
    if (value <= -2147483648.f) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// Tells the gold counter about gold that was already added once the coins have landed. Runs on
// by itself; the model may be gone by then, which its life token tells.
Engine::Task<> NotifyGoldWhenLanded(const std::shared_ptr<Engine::LifeToken> model, Resource* const gold,
                                    const GameModel::GoldFlightRoutine flight, Engine::Transform* const start,
                                    Engine::Transform* const target) {
    // Every handler falls through to the notification at the end, so a cancelled or failed flight
    // delays the counter but never leaves it showing the old amount.
    try {
        if (flight) {
            // The flight may hand back an invalid task, meaning there is nothing to wait for; the
            // counter is then told straight away.
            Engine::Task<> landing = flight(start, target);
            if (landing.IsValid()) co_await landing;
        } else {
            co_await Engine::NextFrame();
        }
    } catch (const Engine::TaskCanceled&) {
        // The frame loop is stopping; the counter still gets the amount below.
    } catch (const std::exception& e) {
        Log::Error(std::string("Coin flight failed: ") + e.what());
    } catch (...) {
        Log::Error("Coin flight failed");
    }
    // gold points into the model's own record, so the flag must be read before the pointer is
    // used. The token is a shared_ptr held by value in the coroutine and stays readable after the
    // model is gone.
    if (!model->Destroyed) gold->SetChanged();
}

// One observer for the whole process, shared by all models. The function-local static is built on
// first use, so it does not depend on the initialisation order of other statics.
std::function<void(const GameData&)>& SaveObserver() {
    static std::function<void(const GameData&)> observer;
    return observer;
}

}  // namespace

// Replaces the observer set before; passing an empty function turns observing off, as SaveGame
// tests it before the call.
void GameModel::SetSaveObserver(std::function<void(const Domain::GameData&)> observer) {
    SaveObserver() = std::move(observer);
}

// Now() reads _clock, so _clock has to be declared ahead of _gameData in the class: members are
// initialised in declaration order, whatever the order written here.
GameModel::GameModel(Clock clock) : _clock(std::move(clock)), _gameData(Now()) {}

// Coin flights still running share this token and skip their notification once it is set.
GameModel::~GameModel() { _life->Destroyed = true; }

// ---------------------------------------------------------------------------- persistence

std::unique_ptr<GameModel> GameModel::Load(const GameConfig& config, Clock clock) {
    auto model = std::make_unique<GameModel>(std::move(clock));
    model->LoadGameData(config);
    return model;
}

Domain::GameData& GameModel::Prepare(const GameConfig& config) { return LoadGameData(config); }

std::filesystem::path GameModel::GetGameSavePath() {
    // The file name carries its own separator.
    return std::filesystem::path(Storage::DataDirectory().string() + std::string(_gameSaveFilename));
}

// Goes from file to parsed record to _gameData, then writes the result back. Anything a rewrite
// would lose is first copied to a backup; if that copy fails, the game runs on a record that is
// kept in memory only.
Domain::GameData& GameModel::LoadGameData(const GameConfig& config) {
    // A later call never rereads the file: the record in memory may be newer, and observers are
    // attached to it. It is written out instead.
    if (_loaded) {
        SaveGame();
        return _gameData;
    }
    const std::filesystem::path path = GetGameSavePath();
    const std::string file = path.string();
    // Left by a write that a crash cut short; nothing else writes the save at start-up.
    Storage::RemoveStaleTemporaryFiles(path);

    // Stays empty when the file is absent, unreadable, not a usable record or a plain null; all of
    // these get the new record made below.
    std::optional<Domain::GameData> record;
    bool keepOriginal = false;  // the file holds something the new record would overwrite
    const Storage::ReadResult read = Storage::ReadFile(path, Engine::SaveJsonLimits.MaxBytes);
    if (read.NotFound) {
        Log::Info("Game save not found, starting a new game!");
    } else {
        Log::Info("Loading game save : " + file);
        if (!read.Ok()) {
            Log::Error(fmt::format("Failed to load saved game due to: {}", read.Error));
            keepOriginal = true;
        } else {
            GameSaveParse parsed = ParseGameSave(read.Bytes, Now());
            switch (parsed.Result) {
                case GameSaveParse::Outcome::Error:
                    Log::Error(fmt::format(">>> Parse GameSave error: {} (in \"{}\")", parsed.Error, file));
                    keepOriginal = true;
                    break;
                // A null file holds nothing to lose, so keepOriginal stays false and it is
                // overwritten without a backup.
                case GameSaveParse::Outcome::Null:
                    Log::Info(fmt::format("Game save \"{}\" holds no record, starting a new game!", file));
                    break;
                case GameSaveParse::Outcome::Record:
                    for (const std::string& problem : parsed.Problems)
                        Log::Warning(fmt::format("Game save \"{}\": {}", file, problem));
                    LogMemberMismatch(file, parsed);
                    // The record is used even when it does not match fully. A save with an unknown
                    // member "Levxl" still loads, but the file is backed up because the rewrite
                    // would drop that member.
                    keepOriginal = parsed.Mismatch();
                    record = std::move(parsed.Data);
                    break;
            }
        }
    }
    // Only a wholly new record gets the configured starting gold. A save that was read but lacks
    // its Gold member keeps the parser's 0.
    if (!record) {
        record.emplace(Now());
        record->Gold.Value = config.GoldDefault;
        record->Point.Value = 0.f;
    }
    _gameData = std::move(*record);
    // Must be set before the SaveGame below, which writes nothing while it is false.
    _loaded = true;
    if (keepOriginal) {
        if (const Storage::BackupResult backup = Storage::BackupFile(path)) {
            Log::Warning(fmt::format("The game save as it was is kept in \"{}\"", backup.Path.string()));
        } else {
            // Rewriting now would lose the only copy of what the player had.
            Log::Error(fmt::format("The game save as it was could not be kept ({}); \"{}\" is left as it is and "
                                   "this game is not saved",
                                   backup.Error, file));
            // The text doubles as a flag: while it is not empty, SaveGame returns false before
            // touching the file.
            _saveNotice = "Your saved game could not be opened. It is left untouched, and progress in this "
                          "session will not be saved.";
            return _gameData;
        }
    }
    // A missing or damaged save is replaced at once by the record now in use.
    SaveGame();
    return _gameData;
}

void GameModel::LogMemberMismatch(const std::string& file, const GameSaveParse& parsed) {
    // Joins the names with each in quotes, so Level and Time come out as "Level", "Time"; the
    // opening quote without a comma is used only while the text is still empty.
    const auto quoted = [](const std::vector<std::string>& members) {
        std::string text;
        for (const std::string& m : members) text += (text.empty() ? "\"" : ", \"") + m + "\"";
        return text;
    };
    if (!parsed.UnknownMembers.empty())
        Log::Warning(fmt::format("Game save \"{}\": members the game does not write, dropped when it is rewritten: {}",
                                 file, quoted(parsed.UnknownMembers)));
    if (!parsed.MissingMembers.empty())
        Log::Warning(fmt::format("Game save \"{}\": members missing, given their new-game values: {}", file,
                                 quoted(parsed.MissingMembers)));
    if (parsed.MoreMembers > 0)
        Log::Warning(fmt::format("Game save \"{}\": {} more members unknown or missing", file, parsed.MoreMembers));
}

// Writes the whole record, not just the changed part. Returns true only once the file has been
// written; on false the record in memory stays as it is, and undoing a change is up to the caller.
bool GameModel::SaveGame() {
    if (!_loaded) {
        // Writing the fresh record of an unloaded model would wipe the player's progress. Not even
        // the data directory is asked for: a tool's model that never loads keeps nothing anywhere.
        Log::Error("Game save not written: no record has been loaded");
        return false;
    }
    const std::filesystem::path path = GetGameSavePath();
    // The file could be neither read nor kept aside at start-up: it stays as the player left it.
    if (!_saveNotice.empty()) return false;
    if (const Storage::WriteResult written = Storage::WriteFileAtomically(path, WriteGameSave(_gameData)); !written) {
        Log::Error("Failed to write the game save: " + written.Error);
        return false;
    }
    // Reached only after a successful write, so the observer never sees a record that failed to
    // reach the file.
    if (SaveObserver()) SaveObserver()(_gameData);
    return true;
}

bool GameModel::SaveGameData() { return SaveGame(); }

SaveClock::time_point GameModel::Now() const { return _clock ? _clock() : SaveClock::now(); }

// ---------------------------------------------------------------------------- reading

std::string GameModel::CurLevelStr() const { return std::to_string(static_cast<long long>(_gameData.Level) + 1); }

int GameModel::CurSort() const { return WholeCount(_gameData.Sort.Value); }
int GameModel::CurShuffle() const { return WholeCount(_gameData.Shuffle.Value); }
int GameModel::CurHelicopter() const { return WholeCount(_gameData.Helicopter.Value); }
int GameModel::CurHint() const { return WholeCount(_gameData.Hint.Value); }

// The fallback is not stored: with an unreadable Time each call logs again and returns the current
// moment, until SaveTime writes a proper one.
SaveClock::time_point GameModel::GetTime() const {
    if (const auto time = ParseSaveTime(_gameData.Time)) return *time;
    Log::Warning(fmt::format("Game save time \"{}\" cannot be read; taking it as now", _gameData.Time));
    return Now();
}

// ---------------------------------------------------------------------------- changing

void GameModel::Changed(Resource& resource, const float value) {
    // A negative value spends from the stock, and the result is not clamped: 1 plus -2 is kept as
    // -1.
    resource.Value += value;
    resource.SetChanged();
    SaveGame();
}

// Without hasFx the two transforms are ignored and the counter is told at once, before the write.
void GameModel::AddGold(const float value, const bool hasFx, Engine::Transform* const posStart,
                        Engine::Transform* const positionTarget) {
    if (!hasFx) {
        Changed(_gameData.Gold, value);
        return;
    }
    // The file holds the new amount at once; the counter waits for the coins.
    _gameData.Gold.Value += value;
    SaveGame();
    NotifyGold(posStart, positionTarget);
}

// Changes no amount and writes nothing. It is for gold already in the record but not yet
// announced, such as the goldReward of SettleWin.
void GameModel::FlyGold(Engine::Transform* const posStart, Engine::Transform* const positionTarget) {
    NotifyGold(posStart, positionTarget);
}

void GameModel::NotifyGold(Engine::Transform* const start, Engine::Transform* const target) {
    // With neither a flight nor a world there is no animation or frame to wait for, so the counter
    // is told within this call.
    if (!GoldFlight && !Engine::World::CurrentOrNull()) {
        _gameData.Gold.SetChanged();
        return;
    }
    // Every flight notifies when it ends, so a second one started meanwhile loses nothing.
    NotifyGoldWhenLanded(_life, &_gameData.Gold, GoldFlight, start, target).Forget();
}

void GameModel::AddSort(const float value) { Changed(_gameData.Sort, value); }
void GameModel::AddShuffle(const float value) { Changed(_gameData.Shuffle, value); }
void GameModel::AddHelicopter(const float value) { Changed(_gameData.Helicopter, value); }
void GameModel::AddHint(const float value) { Changed(_gameData.Hint, value); }

// Gives one hint per level, at its first loss. With Level 4 the level being played is 5: if
// HintLevel is 3 it becomes 5 and a hint is added; a second loss on level 5 finds 5 >= 5 and
// returns false.
bool GameModel::GiveFreeHintForLoss() {
    // Widened before adding, since Level may be the largest int. The check below then refuses a
    // number that would not fit HintLevel.
    const long long playing = static_cast<long long>(_gameData.Level) + 1;
    if (playing > SaveLimits::MaxLevel || _gameData.HintLevel >= playing) return false;
    _gameData.HintLevel = static_cast<int>(playing);
    Changed(_gameData.Hint, 1.f);  // one write for both
    return true;
}

// Puts progress, unlocks, level and gold into a single write, so a crash cannot leave a win half
// recorded. Gold observers are not told here; that is left to a later notification such as
// FlyGold.
void GameModel::SettleWin(const int challengeVehicles, const std::vector<int>& items, const float goldReward) {
    ChallengeModel& challenge = _gameData.Challenge;
    const bool counts = challengeVehicles != 0;
    if (counts) {
        challenge.Value += static_cast<float>(challengeVehicles);
        if (const std::optional<ChallengeData> data = FindChallenge(challenge.Id)) {
            // Empty claims mean the tiers of this challenge have not been laid out yet.
            // SettleTiers walks the claims, so without this step it would complete nothing.
            if (challenge.RewardClaims.empty()) challenge.RewardClaims.assign(data->Rewards.size(), RewardClaim{});
            SettleTiers(*data);
        }
    }
    std::vector<int>& unlocks = _gameData.ItemUnlocks;
    // Checking against the growing list also drops an id that occurs twice within items, which
    // keeps ItemUnlocks free of duplicates.
    for (const int id : items)
        if (std::find(unlocks.begin(), unlocks.end(), id) == unlocks.end()) unlocks.push_back(id);
    ++_gameData.Level;
    _gameData.Gold.Value += goldReward;
    SaveGame();
    // Comes last so that observers of the challenge find level, unlocks and gold already updated.
    if (counts) challenge.SetChanged();
}

void GameModel::SetSound(const bool value) {
    _gameData.IsSoundOn = value;
    SaveGame();
}

void GameModel::SetVibrate(const bool value) {
    _gameData.IsVibrateOn = value;
    SaveGame();
}

// An id already unlocked returns early and causes no write.
void GameModel::SetItemUnlock(const int id) {
    std::vector<int>& unlocks = _gameData.ItemUnlocks;
    if (std::find(unlocks.begin(), unlocks.end(), id) != unlocks.end()) return;
    unlocks.push_back(id);
    SaveGame();
}

void GameModel::ShowPopupContinue4(const bool isShow) {
    _gameData.PopupContinue4 = isShow;
    SaveGame();
}

void GameModel::SaveTime() {
    _gameData.Time = FormatSaveTime(Now());
    SaveGame();
}

// Does the challenge part of SettleWin on its own. A negative value lowers the count, but tiers
// already completed stay completed.
void GameModel::SetValueChallenge(const int value) {
    ChallengeModel& challenge = _gameData.Challenge;
    challenge.Value += static_cast<float>(value);
    if (const std::optional<ChallengeData> data = FindChallenge(challenge.Id)) {
        if (challenge.RewardClaims.empty()) challenge.RewardClaims.assign(data->Rewards.size(), RewardClaim{});
        SettleTiers(*data);
    }
    challenge.SetChanged();
    SaveGame();
}

// Spends the counted vehicles on tiers in order and keeps the rest. With ValueRequire 10, three
// open tiers and Value 25, tiers 0 and 1 complete, Value ends at 5 and IdReward at 1. It neither
// saves nor notifies; the return value tells whether a tier was completed.
bool GameModel::SettleTiers(const ChallengeData& data) {
    ChallengeModel& challenge = _gameData.Challenge;
    // Written as a negation so that NaN is refused too. A requirement of zero would complete every
    // tier without any vehicles.
    if (!(data.ValueRequire > 0.f)) return false;  // the loader refuses such a challenge
    bool changed = false;
    for (std::size_t tier = 0; tier < challenge.RewardClaims.size(); ++tier) {
        RewardClaim& claim = challenge.RewardClaims[tier];
        // A completed tier has already taken its vehicles, so it is passed over without
        // subtracting again.
        if (claim.IsComplete) continue;
        if (challenge.Value < data.ValueRequire) break;
        challenge.Value -= data.ValueRequire;
        claim.IsComplete = true;
        challenge.IdReward = static_cast<int>(tier);
        changed = true;
        Log::Info(fmt::format("Challenge {} tier {} reached; {} vehicles carried on", challenge.Id, tier,
                              Engine::NumberText::General(challenge.Value)));
    }
    return changed;
}

bool GameModel::IsTierClaimable(const int idx) const {
    const auto& claims = _gameData.Challenge.RewardClaims;
    if (idx < 0 || idx >= static_cast<int>(claims.size())) return false;
    const RewardClaim& claim = claims[static_cast<std::size_t>(idx)];
    return claim.IsComplete && !claim.IsClaim;
}

bool GameModel::IsTierClaimed(const int idx) const {
    const auto& claims = _gameData.Challenge.RewardClaims;
    if (idx < 0 || idx >= static_cast<int>(claims.size())) return false;
    const RewardClaim& claim = claims[static_cast<std::size_t>(idx)];
    return claim.IsComplete && claim.IsClaim;
}

// Pays one completed tier, marks it claimed and, when it was the last one open, moves on to the
// next challenge. Returns the reward paid, or none with the record unchanged if the tier cannot be
// claimed.
std::optional<RewardData> GameModel::ClaimChallengeReward(const int idx, Engine::Transform* const flyFrom) {
    // This reference stays valid across the assignment of the copy below, because _gameData is
    // assigned in place; from then on it shows the new values.
    ChallengeModel& challenge = _gameData.Challenge;
    const int tiers = static_cast<int>(challenge.RewardClaims.size());
    if (idx < 0 || idx >= tiers) {
        Log::Error(fmt::format("ClaimChallengeReward: challenge {} has no tier {} (it has {})", challenge.Id, idx,
                               tiers));
        return std::nullopt;
    }
    if (!IsTierClaimable(idx)) {
        Log::Info(fmt::format("ClaimChallengeReward: tier {} of challenge {} is not claimable", idx, challenge.Id));
        return std::nullopt;
    }
    // The claims come from the save and the rewards from the configuration, so their lengths may
    // differ; the index is checked against both.
    const std::optional<ChallengeData> data = FindChallenge(challenge.Id);
    if (!data || idx >= static_cast<int>(data->Rewards.size())) {
        Log::Error(fmt::format("ClaimChallengeReward: challenge {} is not configured with a tier {}", challenge.Id, idx));
        return std::nullopt;
    }
    const RewardData reward = data->Rewards[static_cast<std::size_t>(idx)];

    // Reward and mark are made on a copy and written together: a failure between them leaves both
    // the record and the file as they were, so a reward is never paid twice or lost.
    Domain::GameData next = _gameData;
    Resource* paid = nullptr;
    switch (static_cast<RewardTye>(reward.RewardTye)) {
        case RewardTye::Gold: paid = &next.Gold; break;
        case RewardTye::Sort: paid = &next.Sort; break;
        case RewardTye::Shuffle: paid = &next.Shuffle; break;
        case RewardTye::Helicopter: paid = &next.Helicopter; break;
    }
    if (paid) paid->Value += reward.Value;
    // If the hook throws, only the local copy is lost, reward included, and the tier can still be
    // claimed.
    if (ClaimFaultHook) ClaimFaultHook();
    ChallengeModel& nextChallenge = next.Challenge;
    nextChallenge.RewardClaims[static_cast<std::size_t>(idx)].IsClaim = true;
    const bool allClaimed = std::all_of(nextChallenge.RewardClaims.begin(), nextChallenge.RewardClaims.end(),
                                        [](const RewardClaim& c) { return c.IsClaim; });
    // Looked up before the record is replaced, so the decision to advance is complete by the time
    // _gameData changes.
    std::optional<ChallengeData> following;
    if (allClaimed) following = FindChallenge(nextChallenge.Id + 1);
    // Assignment keeps every observer of the record's values.
    _gameData = std::move(next);
    if (allClaimed && following) {
        // Every tier collected: the next challenge starts with the vehicles carried over.
        ++challenge.Id;
        challenge.IdReward = -1;
        challenge.RewardClaims.assign(following->Rewards.size(), RewardClaim{});
        // Vehicles carried over may complete tiers at once: with Value 12 and a requirement of 10,
        // the new challenge starts with tier 0 complete and Value 2.
        SettleTiers(*following);
    } else if (allClaimed) {
        // The last challenge stays on show, all claimed; Id moves past it so the sequence reads finished.
        ++challenge.Id;
    }
    SaveGame();
    // Announced after the write, when the claim and any move to the next challenge are both in
    // place.
    challenge.SetChanged();
    switch (static_cast<RewardTye>(reward.RewardTye)) {
        case RewardTye::Gold: NotifyGold(flyFrom, nullptr); break;
        case RewardTye::Sort: _gameData.Sort.SetChanged(); break;
        case RewardTye::Shuffle: _gameData.Shuffle.SetChanged(); break;
        case RewardTye::Helicopter: _gameData.Helicopter.SetChanged(); break;
    }
    return reward;
}

// Lays out the claims if there are none and settles vehicles already counted. A null challenge
// changes nothing, yet the record is still written.
void GameModel::CreateChallengeData(const ChallengeData* const challengeData) {
    if (challengeData) {
        ChallengeModel& challenge = _gameData.Challenge;
        if (challenge.RewardClaims.empty()) {
            challenge.RewardClaims.resize(challengeData->Rewards.size());
            // Rebuilds completion from IdReward, the index of the last completed tier: with 1 and
            // three tiers, tiers 0 and 1 are complete and 2 is open; with -1 none is. IsClaim
            // stays false for all.
            for (std::size_t i = 0; i < challenge.RewardClaims.size(); ++i)
                challenge.RewardClaims[i].IsComplete = challenge.IdReward >= static_cast<int>(i);
        }
        if (SettleTiers(*challengeData)) challenge.SetChanged();
    }
    SaveGame();
}

// Does nothing, not even a write, when the claims exist already or the challenge cannot be found.
void GameModel::EnsureChallengeClaims() {
    const std::optional<ChallengeData> data = FindChallenge(_gameData.Challenge.Id);
    if (!data || !_gameData.Challenge.RewardClaims.empty()) return;
    CreateChallengeData(&*data);
}

// Turns a missing loader and a standard exception into none, so callers have a single case to
// handle: no configuration, hence no tiers to settle or pay.
std::optional<ChallengeData> GameModel::FindChallenge(const int id) const {
    if (!LoadChallengeData) return std::nullopt;
    try {
        return LoadChallengeData(id);
    } catch (const std::exception& e) {
        Log::Error(fmt::format("Challenge {} cannot be loaded: {}", id, e.what()));
        return std::nullopt;
    }
}

// ---------------------------------------------------------------------------- purchases

namespace {

// Changes amounts only. Callers save and notify themselves, which lets GrantPurchase undo the
// amounts before any observer has seen them.
void AddRewards(Domain::GameData& data, const std::vector<RewardData>& rewards) {
    for (const RewardData& reward : rewards) {
        switch (static_cast<RewardTye>(reward.RewardTye)) {
            case RewardTye::Gold: data.Gold.Value += reward.Value; break;
            case RewardTye::Sort: data.Sort.Value += reward.Value; break;
            case RewardTye::Shuffle: data.Shuffle.Value += reward.Value; break;
            case RewardTye::Helicopter: data.Helicopter.Value += reward.Value; break;
        }
    }
}

// Collects flags first so that each stock is announced once, with its final amount, even if the
// list holds two gold rewards.
void NotifyRewards(Domain::GameData& data, const std::vector<RewardData>& rewards) {
    bool gold = false, sort = false, shuffle = false, helicopter = false;
    for (const RewardData& reward : rewards) {
        switch (static_cast<RewardTye>(reward.RewardTye)) {
            case RewardTye::Gold: gold = true; break;
            case RewardTye::Sort: sort = true; break;
            case RewardTye::Shuffle: shuffle = true; break;
            case RewardTye::Helicopter: helicopter = true; break;
        }
    }
    if (gold) data.Gold.SetChanged();
    if (sort) data.Sort.SetChanged();
    if (shuffle) data.Shuffle.SetChanged();
    if (helicopter) data.Helicopter.SetChanged();
}

}  // namespace

bool GameModel::HasTransaction(const std::string_view transactionId) const {
    return std::find(_gameData.Transactions.begin(), _gameData.Transactions.end(), transactionId) !=
           _gameData.Transactions.end();
}

// Grants a store transaction at most once. The id is stored with the rewards, so a repeated
// delivery is recognised after a restart too.
GameModel::GrantResult GameModel::GrantPurchase(const std::string& transactionId, const std::vector<RewardData>& rewards) {
    if (HasTransaction(transactionId)) return GrantResult::AlreadyGranted;
    // Rewards and id are one write: a crash leaves either neither or both in the file.
    const Domain::GameData before = _gameData;
    AddRewards(_gameData, rewards);
    _gameData.Transactions.push_back(transactionId);
    // Without the rollback the id would stay in memory and a retry would be answered
    // AlreadyGranted, although the file holds no reward. After it, the same transaction can be
    // granted again.
    if (!SaveGame()) {
        _gameData = before;  // assignment keeps every observer of the record's values
        return GrantResult::NotSaved;
    }
    NotifyRewards(_gameData, rewards);
    return GrantResult::Granted;
}

// Unlike GrantPurchase, a failed write does not take the rewards back: they stay in memory,
// observers are told, and the next successful save includes them. There is no id, so calling twice
// pays twice.
bool GameModel::GrantRewards(const std::vector<RewardData>& rewards) {
    AddRewards(_gameData, rewards);
    const bool saved = SaveGame();
    NotifyRewards(_gameData, rewards);
    return saved;
}

}  // namespace Game::Domain
