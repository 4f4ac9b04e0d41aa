// The command line and the action script of corvane-sim.
//
//   corvane-sim (--level N | --level-file PATH) [--seed S] [--do "ACTIONS" | --script FILE]
//               [--until win|lose|end|SECONDS] [--trace FILE] [--state FILE] [--ads watch|fail|none]
//               [--solve] [--verbose]
//
// --state FILE writes the final board as JSON: the cars, the slots, the tunnels with the cars still
// inside them (next out first, in the colours they will have), the VIP slot and the line.
//
// ACTIONS are separated by ';' (in a script file also by line ends; '#' starts a comment):
//   at T ACTION   runs T game seconds after the board first became touchable
//   ACTION        runs as soon as the board has settled after the previous action (taps on, no car
//                 driving, rolling back or on its way to a slot, serving idle)
//   tap car I     the tap the touch handler gives car I of the level manager's car list (cars that
//                 come out of tunnels are appended to it in the order they come out)
//   tap slot K    the tap the touch handler gives slot K of the slot list
//   press X Y     a press (and release) at screen point X Y through the touch handler
//   continue      continue after a loss (fill the parked cars, open the next locked slot)
//   retry         play the level again from its start
//   wait T        let T game seconds pass
//   sort          performs the Sort power-up (the player's stock is not consulted)
//   shuffle       performs the Shuffle power-up (likewise)
//   helicopter    starts the Helicopter power-up (likewise); it then waits for the player's choice
//   choose car I  the tap on car I while the helicopter waits for its choice; at any other moment the
//                 tap is not given (the trace shows the action and nothing else)
//   ui NAME       (corvane --play only) presses the visible button named NAME, or labelled NAME
//   background    (corvane --play only) the game leaves the foreground, as when its window loses focus
//   foreground    (corvane --play only) the game comes back to the foreground
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SimAction {
    enum class Kind { TapCar, TapSlot, Press, Continue, Retry, Wait, Sort, Shuffle, Helicopter, Hint, ChooseCar, Ui, Background, Foreground };
    Kind Type = Kind::Wait;
    std::optional<double> At;  // seconds after the board first became touchable
    int Index = 0;             // car (tap, choose) or slot
    float X = 0.f, Y = 0.f;    // press
    double Seconds = 0.0;      // wait
    std::string Name;          // ui: the button's object name or label
    std::string Text;          // as written, for messages
};

struct SimOptions {
    enum class Until { Win, Lose, End, Seconds };
    enum class Ads { Watch, Fail, None };

    std::optional<int> Level;
    std::optional<std::string> LevelFile;
    std::uint64_t Seed = 1;
    std::vector<SimAction> Actions;
    Until UntilMode = Until::End;
    double UntilSeconds = 0.0;
    std::optional<std::string> TracePath;
    std::optional<std::string> StatePath;
    Ads AdsMode = Ads::Watch;
    bool Solve = false;
    bool Verbose = false;
    bool Help = false;
};

// Reads the command line; nullopt with `error` set ("--until: ...", "script.txt:3: ...").
std::optional<SimOptions> ParseSimOptions(const std::vector<std::string>& args, std::string& error);
// Reads ACTIONS; `where` names the source in messages ("--do", a file name); `lineBreaks` lets line
// ends separate actions and '#' start comments (script files).
std::optional<std::vector<SimAction>> ParseSimActions(const std::string& text, const std::string& where, bool lineBreaks,
                                                      std::string& error);
const char* SimUsage();
