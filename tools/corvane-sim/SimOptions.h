// The command line and the action script of corvane-sim.
//
//   corvane-sim (--level N | --level-file PATH) [--seed S] [--do "ACTIONS" | --script FILE]
//               [--until win|lose|end|SECONDS] [--trace FILE] [--state FILE] [--ads watch|fail|none]
//               [--solve] [--verbose]
//
// ACTIONS are separated by ';' (in a script file also by line ends; '#' starts a comment):
//   at T ACTION   runs T game seconds after the board first became touchable
//   ACTION        runs as soon as the board has settled after the previous action (taps on, no car
//                 driving, rolling back or on its way to a slot, serving idle)
//   tap car I     the tap the touch handler gives car I of the level manager's car list
//   tap slot K    the tap the touch handler gives slot K of the slot list
//   press X Y     a press (and release) at screen point X Y through the touch handler
//   continue      continue after a loss (fill the parked cars, open the next locked slot)
//   retry         play the level again from its start
//   wait T        let T game seconds pass
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SimAction {
    enum class Kind { TapCar, TapSlot, Press, Continue, Retry, Wait };
    Kind Type = Kind::Wait;
    std::optional<double> At;  // seconds after the board first became touchable
    int Index = 0;             // car or slot
    float X = 0.f, Y = 0.f;    // press
    double Seconds = 0.0;      // wait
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
