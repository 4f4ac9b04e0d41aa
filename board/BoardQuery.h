// Questions about the board that tools and scripted play ask between actions.
#pragma once

class LevelManager;

namespace BoardQuery {
// Taps are on, no level set-up is running, serving is idle, and no car is driving, rolling back or on
// its way to a slot: the board waits for the player.
bool Settled(const LevelManager& levelManager);
}  // namespace BoardQuery
