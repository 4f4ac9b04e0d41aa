// What a level the board has just decided means for the player, settled in one place.
//
// LevelOutcome::Of reads the result (the challenge's vehicles the board counted, the level's items,
// its gold); Apply credits a win in a single write of the save (the challenge tally and its tiers,
// the items, the level-up and its gold) and starts the attempt counter again, so a crash at any
// moment leaves the save with all of the win or none of it. A loss changes nothing here: paying to
// play on and trying again are the player's choices, made in the end-of-level popup, which only
// shows the outcome.
#pragma once

#include <vector>

class GameManager;
class LevelManager;
struct GameConfig;
struct LevelConfig;

class LevelOutcome {
public:
    // The outcome of the board's level for the player of `game`.
    static LevelOutcome Of(bool isWin, GameManager* game, const LevelManager* board);

    bool IsWin() const { return _isWin; }
    // Vehicles of the level that count towards the current challenge.
    int ChallengeVehicles() const { return _challengeVehicles; }
    // The collection items the level unlocks (empty when the game does not unlock items).
    const std::vector<int>& Items() const { return _items; }
    float GoldReward() const { return _goldReward; }

    // Credits a win once: a second call, or one for a loss, does nothing.
    void Apply(GameManager& game);

private:
    bool _isWin = false;
    bool _applied = false;
    int _challengeVehicles = 0;
    std::vector<int> _items;
    float _goldReward = 0.f;
};
