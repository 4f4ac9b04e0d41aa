// What the player sees of the board, in window pixels (bottom-left origin), as JSON: the screenshot
// tests read it beside the picture, so they check places the game really drew rather than places
// they compute themselves. Rectangles are [x, y, width, height]:
//   "window"        [width, height]
//   "slots"         each ordinary slot: "rect", "open", "lockMarks" (its padlock and badge show)
//   "vip"           the VIP slot: "rect", "shown"
//   "tunnels"       each tunnel: "rect", "count" (the text of its label), "label" (the label's rect)
//   "passengerCount" {"text", "rect"} of the count beside the line
//   "passengers"    each visible passenger of the line: "rect"
//   "cars"          each car on the board: "rect", "state"
//   "helicopter"    {"rect"} of the helicopter's models
//   "ui"            named screen rectangles of the UI: the power-up buttons ("Sort", "Shuffle",
//                   "Helicopter", or the interim overlay's "ButtonSort" ...) and the top bar's parts
// Depends on the board's components, Camera and the UI kit.
#pragma once

#include <nlohmann/json.hpp>

namespace Engine {
class World;
class Camera;
}  // namespace Engine

namespace BoardView {

nlohmann::json Describe(Engine::World& world, const Engine::Camera& camera);

}  // namespace BoardView
