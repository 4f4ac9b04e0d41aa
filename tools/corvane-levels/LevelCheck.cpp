/*
 * Takes a level through its tests in stages, from its own data through colours and geometry to a
 * solver run, and then tests a set of levels against each other. Each stage appends text to a
 * shared problem list, and an early return keeps later stages from working on data that an earlier
 * one found unusable. The geometry stage reads the boxes and blockers already worked out in the
 * BoardModel. The solver comes last and runs on a level with no problems so far. The set check
 * needs no board: it compares file names, level numbers and item rewards.
 */
#include "tools/corvane-levels/LevelCheck.h"

#include "engine/Math.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace {

using Engine::Geometry::Obb;

std::string Num(float v) { return Engine::NumberText::General(v); }

// The car's solid box (the one other cars bump into), or its first box.
const Obb& SolidOf(const BoardModel::Car& car, const BoardLayout& layout) {
    // The configured shape and the car's placed boxes are read with one index, so both lists must
    // keep the same order and length.
    const std::vector<BoardLayout::Box>& shape = layout.Car(car.Type).Boxes;
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (shape[i].SolidOfCar) return car.Boxes[i];
    // With no box marked solid the first one stands in, so a car needs at least one box.
    return car.Boxes.front();
}

// Tries each pair and stops at the first hit; an empty list on either side overlaps nothing.
bool AnyOverlap(const std::vector<Obb>& a, const std::vector<Obb>& b) {
    for (const Obb& x : a)
        for (const Obb& y : b)
            if (Engine::Geometry::Overlap(x, y)) return true;
    return false;
}

// The first corner of the box (seen from above) outside the lot, if any. A corner on the border
// (within rounding) is not outside; the edge test then reports it as touching.
std::optional<Engine::Vector3> CornerOutside(const Obb& box, const BoardLayout& layout) {
    // Lets rounding pass: with LotMaxX at 5, a corner at 5.0005 still counts as on the border,
    // while one at 5.002 is outside.
    constexpr float kOnTheBorder = 1e-3f;
    // The box's own side and forward directions after its rotation. A corner is the centre plus or
    // minus a half extent along each, so a turned box is tested at its real corners and not by an
    // upright rectangle around it.
    const Engine::Vector3 r = box.Rotation * Engine::Vector3{1.f, 0.f, 0.f};
    const Engine::Vector3 f = box.Rotation * Engine::Vector3{0.f, 0.f, 1.f};
    for (const float u : {-1.f, 1.f})
        for (const float v : {-1.f, 1.f}) {
            const Engine::Vector3 c = box.Center + r * (u * box.HalfExtents.x) + f * (v * box.HalfExtents.z);
            if (c.x < layout.LotMinX - kOnTheBorder || c.x > layout.LotMaxX + kOnTheBorder ||
                c.z < layout.LotMinZ - kOnTheBorder || c.z > layout.LotMaxZ + kOnTheBorder)
                return c;
        }
    return std::nullopt;
}

std::string TunnelName(int t) { return "TunnelDatas[" + std::to_string(t) + "]"; }

// Lot cars must fill the first LotCarCount places of model.Cars, because the loop index serves for
// both the car and its name. Findings are appended, so what the lists already hold stays.
void CheckGeometry(const BoardModel& model, const BoardLayout& layout, bool strictMouths,
                   std::vector<std::string>& problems, std::vector<std::string>& notes) {
    // Cars of the lot: inside it, off its edges, apart.
    for (int i = 0; i < model.LotCarCount; ++i) {
        const BoardModel::Car& car = model.Cars[static_cast<std::size_t>(i)];
        const std::string name = model.NameOf(i);
        const Obb& solid = SolidOf(car, layout);
        // Reports one corner, which is enough to find the car. The edge test is skipped then,
        // since a car reaching over the border would mostly repeat the same fault as a touched
        // edge.
        if (const auto corner = CornerOutside(solid, layout)) {
            problems.push_back(name + ": reaches outside the lot (a corner at x " + Num(corner->x) + ", z " +
                               Num(corner->z) + ")");
        } else {
            // A car touching an edge where it stands never hears of that edge when it drives off.
            for (const BoardLayout::Edge& edge : layout.Edges)
                if (AnyOverlap(car.Boxes, {edge.Box}))
                    problems.push_back(name + ": touches the lot's " + edge.Name + " edge");
        }
        // Looking back at earlier cars gives each pair one line, under the later car: cars 1 and 3
        // are compared when i is 3 and j is 1.
        for (int j = 0; j < i; ++j)
            if (Engine::Geometry::Overlap(solid, SolidOf(model.Cars[static_cast<std::size_t>(j)], layout)))
                problems.push_back(name + ": overlaps " + model.NameOf(j));
        // Just the solid box is held against the tunnel, while the edge test above uses all of the
        // car's boxes.
        for (std::size_t t = 0; t < model.Tunnels.size(); ++t)
            if (AnyOverlap({solid}, model.Tunnels[t].Boxes))
                problems.push_back(name + ": overlaps " + TunnelName(static_cast<int>(t)));
    }

    for (std::size_t t = 0; t < model.Tunnels.size(); ++t) {
        const BoardModel::Tunnel& tunnel = model.Tunnels[t];
        const std::string name = TunnelName(static_cast<int>(t));
        // As with the cars, a pair of tunnels is compared once, when the loop reaches the later
        // one.
        for (std::size_t u = 0; u < t; ++u)
            if (AnyOverlap(tunnel.Boxes, model.Tunnels[u].Boxes))
                problems.push_back(name + ": overlaps " + TunnelName(static_cast<int>(u)));
        // The mouth, as large as the largest car it lets out.
        std::set<std::string> said;
        // Several queued cars can meet the same obstacle with the same words; the set lets each
        // text through once per tunnel. Both lambdas share it.
        auto say = [&](const std::string& text) {
            if (said.insert(text).second) problems.push_back(name + ": " + text);
        };
        auto note = [&](const std::string& text) {
            if (said.insert(text).second) notes.push_back(name + ": " + text);
        };
        // Clearance runs parallel to Queue: entry j is the room that the j-th car needs at the
        // mouth.
        for (std::size_t j = 0; j < tunnel.Queue.size(); ++j) {
            const BoardModel::Car& car = model.Cars[static_cast<std::size_t>(tunnel.Queue[j])];
            const Obb& clearance = tunnel.Clearance[j];
            if (CornerOutside(clearance, layout)) say("its mouth opens outside the lot");
            for (const int b : car.MouthBlockers) {
                const BoardModel::Car& other = model.Cars[static_cast<std::size_t>(b)];
                // A blocker without a lot index comes out of a tunnel, so the clash is between two
                // mouths and is a problem even when the check is not strict.
                if (other.LotIndex < 0) {
                    say("its mouth overlaps " + TunnelName(other.Tunnel) + "'s mouth");
                } else if (strictMouths) {
                    say("its mouth is blocked by " + model.NameOf(b));
                } else {
                    note(model.NameOf(b) + " stands in its mouth: the tunnel waits until that car has gone");
                }
            }
            if (car.MouthShut) say("a tunnel stands in its mouth, so no car ever comes out");
            // Uses the same words as the MouthBlockers case above, so a clash found both ways
            // still gives one line. Here u runs over later tunnels too, so both tunnels of a pair
            // can report it.
            for (std::size_t u = 0; u < model.Tunnels.size(); ++u)
                if (u != t && AnyOverlap({clearance}, model.Tunnels[u].Clearance))
                    say("its mouth overlaps " + TunnelName(static_cast<int>(u)) + "'s mouth");
        }
    }

    // Runs over the tunnels' cars as well as those of the lot, since each of them has to drive out
    // for a win.
    for (std::size_t c = 0; c < model.Cars.size(); ++c) {
        const BoardModel::Car& car = model.Cars[c];
        const std::string name = model.NameOf(static_cast<int>(c));
        if (car.EdgeStep < 0)
            problems.push_back(name + ": its way never reaches an edge of the lot, so it can never leave");
        for (const int t : car.TunnelsInTheWay)
            problems.push_back(name + ": drives into " + TunnelName(t) + " and can never leave");
    }
}

// Adds up seats and passengers per colour while testing each colour against ColorMapping, then
// compares the two sums.
void CheckColours(const LevelConfig& level, std::vector<std::string>& problems) {
    auto mapped = [&level](ColorType c) { return level.ColorMapping.ContainsKey(c); };
    std::map<ColorType, int> seats, passengers;
    for (std::size_t i = 0; i < level.CarDatas.size(); ++i) {
        const CarData& car = level.CarDatas[i];
        // Seats are counted even for a colour missing from the mapping, so the comparison at the
        // end still sees the whole level.
        seats[car.ColorType] += SeatCount(car.CarType);
        if (!mapped(car.ColorType))
            problems.push_back("CarDatas[" + std::to_string(i) + "].ColorType: " + ColorTypeName(car.ColorType) +
                               " is not in ColorMapping");
    }
    for (std::size_t t = 0; t < level.TunnelDatas.size(); ++t)
        for (std::size_t j = 0; j < level.TunnelDatas[t].TunnelCars.size(); ++j) {
            const TunnelData::TunnelCar& car = level.TunnelDatas[t].TunnelCars[j];
            seats[car.ColorType] += SeatCount(car.CarType);
            if (!mapped(car.ColorType))
                problems.push_back(TunnelName(static_cast<int>(t)) + ".TunnelCars[" + std::to_string(j) +
                                   "].ColorType: " + ColorTypeName(car.ColorType) + " is not in ColorMapping");
        }
    std::set<ColorType> unmapped;
    for (std::size_t i = 0; i < level.CustomerOrder.size(); ++i) {
        const std::int32_t entry = level.CustomerOrder[i];
        // Passengers are counted under the colour that the game plays, so an undefined entry adds
        // to that colour's sum besides being reported by its raw number.
        const ColorType c = ColorMappingCustomerOderIndex::GetColorType(entry);
        if (!IsDefined(static_cast<ColorType>(entry)))
            problems.push_back("CustomerOrder[" + std::to_string(i) + "]: " + std::to_string(entry) +
                               " is not a colour (it plays as Red)");
        ++passengers[c];
        // A long line would repeat a missing colour many times, so just its first passenger is
        // named. The insert runs only for unmapped colours.
        if (!mapped(c) && unmapped.insert(c).second)
            problems.push_back("CustomerOrder[" + std::to_string(i) + "]: " + ColorTypeName(c) +
                               " is not in ColorMapping");
    }
    // The union of both maps catches a colour that has cars but no passengers, or the reverse.
    std::set<ColorType> colours;
    for (const auto& [c, n] : seats) colours.insert(c);
    for (const auto& [c, n] : passengers) colours.insert(c);
    for (const ColorType c : colours) {
        // Indexing a map adds a 0 for a missing colour. Six red seats and no red passenger
        // therefore compare as 6 against 0 and are reported.
        const int s = seats[c], p = passengers[c];
        if (s != p)
            problems.push_back("CustomerOrder: " + ColorTypeName(c) + " has " + std::to_string(s) + " seats for " +
                               std::to_string(p) + " passengers");
    }
}

}  // namespace

// Problems end the check early at three points: after Validate, after the undefined cars, and when
// the model cannot be built. Elsewhere the findings pile up, so one run shows as many as it can.
LevelCheck CheckLevel(const LevelConfig& level, const GameConfig& config, const BoardLayout& layout,
                      const std::string& levelFile, const LevelCheckOptions& options) {
    LevelCheck check;
    // An alias for the result's own list: whatever is pushed here is returned with check.
    std::vector<std::string>& problems = check.Problems;
    problems = level.Validate();
    if (!problems.empty()) return check;
    // The game skips such a car; a level that ships has none.
    for (const std::string& car : level.UndefinedCars()) problems.push_back(car);
    // Stops before seats are counted and boxes are looked up by car type.
    if (!problems.empty()) return check;
    for (const std::string& p : CheckLevelAgainstConfig(level, config)) problems.push_back(p);
    for (const std::string& p : CheckLevelAgainstSlots(level, layout.SlotCount)) problems.push_back(p);
    for (std::size_t i = 0; i < level.ItemRewards.size(); ++i)
        if (level.ItemRewards[i] < 0)
            problems.push_back("ItemRewards[" + std::to_string(i) + "]: " + std::to_string(level.ItemRewards[i]) +
                               " is not an item (items count from 0)");
    CheckColours(level, problems);
    // Declared outside the try block because the geometry check below needs it. A throw from Build
    // becomes one problem line and ends the check.
    std::optional<BoardModel> model;
    try {
        model = BoardModel::Build(level, layout);
    } catch (const std::exception& e) {
        problems.push_back(e.what());
        return check;
    }
    CheckGeometry(*model, layout, options.StrictMouths, problems, check.Notes);
    // A level that breaks the rules above could mislead the model; its win is not asked about yet.
    if (!options.Winnable || !problems.empty()) return check;

    // Solution is filled from here on, so it stays empty when the level has a problem or when no
    // win was asked for.
    check.Solution = SolveLevel(level, levelFile, options.Limits, options.Replay);
    const LevelSolveReport& s = *check.Solution;
    const std::string states = std::to_string(s.Search.States) + " states";
    // The order matters: an error comes before the search result, and the replay is looked at
    // last, when a win was found. Without a replay the solver's win stands alone.
    if (!s.Error.empty()) {
        problems.push_back(s.Error);
    } else if (s.Search.Result == SolveResult::Outcome::NoWin) {
        problems.push_back("not winnable without power-ups (searched " + states + ")");
    } else if (s.Search.Result == SolveResult::Outcome::Undecided) {
        // Running out of budget proves nothing about the level, but it still counts as a problem;
        // larger Limits may settle it.
        problems.push_back("undecided: the search stopped at its budget after " + states);
    } else if (s.Replayed && !s.Replayed->Won) {
        problems.push_back("the solver's win is not a win in the game (" + s.Replayed->Detail +
                           "); script: " + s.Script);
    }
    return check;
}

std::vector<std::string> CheckLevelSet(const std::vector<LevelSetEntry>& levels) {
    namespace fs = std::filesystem;
    std::vector<std::string> problems;
    // Must stay ordered by number: the gap search takes the last key and looks for the next one
    // above a gap.
    std::map<long long, std::string> numbered;
    std::map<std::int32_t, std::string> itemOwner;
    for (const LevelSetEntry& entry : levels) {
        const std::string name = fs::path(entry.File).filename().string();
        const std::string stem = fs::path(entry.File).stem().string();
        std::optional<long long> number;
        // Accepts "Level" followed by digits without a leading zero: Level12 is number 12, while
        // Level07 and LevelTest get none. The length test has to come before stem[5] is read.
        if (stem.rfind("Level", 0) == 0 && stem.size() > 5 &&
            std::all_of(stem.begin() + 5, stem.end(), [](char c) { return c >= '0' && c <= '9'; }) && stem[5] != '0')
            number = std::stoll(stem.substr(5));
        // Recorded before the null test, so a file that exists but did not read is not reported as
        // a gap too.
        if (number) numbered[*number] = name;
        if (!entry.Level) continue;
        if (number && entry.Level->Level != *number)
            problems.push_back(name + ": Level: says " + std::to_string(entry.Level->Level) + " in the file of level " +
                               std::to_string(*number));
        for (const std::int32_t id : entry.Level->ItemRewards) {
            if (id < 0) continue;  // CheckLevel reports it with the level
            // The first level to give an item stays its owner, and later ones are reported against
            // it.
            const auto [it, fresh] = itemOwner.try_emplace(id, name);
            if (!fresh)
                problems.push_back(name + ": ItemRewards: item " + std::to_string(id) + " is also the reward of " +
                                   it->second);
        }
    }
    // An empty map has no last key to read, and a set without numbered files has no gaps.
    if (!numbered.empty()) {
        const long long last = numbered.rbegin()->first;
        // With levels 1, 2 and 5, the numbers 3 and 4 are each reported as keeping the game from
        // Level5. Because n stays below last, upper_bound finds an entry here.
        for (long long n = 1; n < last; ++n)
            if (!numbered.count(n))
                problems.push_back("Level" + std::to_string(n) + ".json: missing, so the game never reaches " +
                                   numbered.upper_bound(n)->second + " and the levels after it");
    }
    return problems;
}
