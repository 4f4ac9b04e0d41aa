// The game's 2D pictures, all drawn by code and registered by name in an ImageRegistry:
// the passengers of every colour, state and facing (the names CustomerConfig lists), the ten colour
// symbols that back up colour on passengers and car roofs, the UI icons, panel and button bases, the car
// arrow, the locked slot, effects, the ground textures and the three backgrounds. Deterministic: the
// same pictures on every run, and nothing drawn from the game's random sequence.
#pragma once

#include "board/BoardTypes.h"
#include "engine/Render/DrawList2D.h"

#include <string>

namespace Art {

inline constexpr int PassengerWidth = 128;
inline constexpr int PassengerHeight = 160;
inline constexpr int SymbolSize = 64;
inline constexpr int IconSize = 128;
inline constexpr int GroundSize = 256;
inline constexpr int BackgroundWidth = 288;
inline constexpr int BackgroundHeight = 512;

// "Customer_Red_Waiting_Left": the name the passenger config gives this picture by default.
std::string PassengerSpriteName(ColorType color, CustomerState state, CustomerFacingDirection facing);
// "symbol_Red": the white shape that stands for the colour.
std::string SymbolName(ColorType color);

// Registers every picture in `registry` (existing pictures of the same names are replaced), each drawn
// the first time it is looked up: a level draws the passengers of its own colours and the screens it
// shows, and the rest is never made. Passenger pictures are registered under the names
// resources/CustomerConfig.json gives them, and under the default names for any colour, state or facing
// the file leaves out.
void RegisterAll(Engine::ImageRegistry& registry);
// The same pictures, all drawn now and spread over a few threads (the art tool and tests that look at
// every picture). A picture comes out the same whichever way it is made.
void MakeAll(Engine::ImageRegistry& registry);

}  // namespace Art
