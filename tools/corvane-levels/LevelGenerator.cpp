/*
 * Draws random parking levels, measures how hard each one plays and returns those that the solver
 * wins and a replay confirms. GenerateLevels runs each attempt in a fixed order: parameters,
 * placing, a first model, an exit order, colours and passenger line, a second model, then the
 * measure. A failed step drops the whole attempt and the next one starts from an empty level. All
 * steps of a level draw from one random stream, so adding, removing or reordering a draw changes
 * what a given seed produces. MeasureDifficulty also works alone on a finished model, with a
 * random stream of its own.
 */
#include "tools/corvane-levels/LevelGenerator.h"

#include "engine/Math.h"
#include "engine/Random.h"
#include "tools/solver/Replay.h"
#include "tools/solver/Solver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace {

using Engine::Geometry::Obb;

// Plays per kind of player, so both win shares move in steps of 1/200 = 0.005.
constexpr int kRandomPlays = 200;
// Cars stand at least this far apart (and from the lot's border), so that no contact hangs on a
// rounding error.
constexpr float kGap = 0.2f;
// Spacing of the places tried along x and z. A lot of 10 by 12 gives 41 x 49 = 2009 places, each
// tested against all boxes already standing, so a finer grid costs time quadratically.
constexpr float kGrid = 0.25f;
// The same budget serves the measure, the slack test and the final script. A search that runs out
// of it is undecided, and this file accepts only a definite win as winnable.
constexpr SolveLimits kMeasureLimits{400'000, 0.0};

// Number format for the "(x, y, z)" strings in which the level data keeps positions and rotations.
std::string Num(float v) { return Engine::NumberText::General(v); }

// ------------------------------------------------------------------ measuring

bool RandomPlayWins(const Puzzle& puzzle, Engine::Random& rng) {
    // The state is checked before each tap, so a start that is already won or lost ends at once.
    // The tap itself relies on a state in play offering at least one move, since an index is drawn
    // from the list.
    Puzzle::State state = puzzle.Start();
    std::vector<int> moves;
    while (true) {
        const Puzzle::Status status = puzzle.StatusOf(state);
        if (status == Puzzle::Status::Won) return true;
        if (status != Puzzle::Status::Playing) return false;
        puzzle.Moves(state, moves);
        // The upper end of Range is exclusive: with three moves it draws 0, 1 or 2.
        state = puzzle.Tap(state, moves[static_cast<std::size_t>(rng.Range(0, static_cast<int>(moves.size())))]);
    }
}

// A player who looks at the line: taps a car of the colour the line asks for first (the head, then
// the next passenger without a seat, and so on), and one time in four taps any car instead.
bool AttentivePlayWins(const Puzzle& puzzle, Engine::Random& rng) {
    const BoardModel& model = puzzle.Model();
    Puzzle::State state = puzzle.Start();
    std::vector<int> moves;
    while (true) {
        const Puzzle::Status status = puzzle.StatusOf(state);
        if (status == Puzzle::Status::Won) return true;
        if (status != Puzzle::Status::Playing) return false;
        puzzle.Moves(state, moves);
        // This draw is made on every turn. It is the careless tap, and also the fallback when no
        // car that can leave matches any waiting passenger.
        int chosen = moves[static_cast<std::size_t>(rng.Range(0, static_cast<int>(moves.size())))];
        if (rng.Value() >= 0.25f) {
            // Seats already parked serve the first passengers of their colours.
            std::array<int, ColorTypeCount> parked{};
            for (int i = 0; i < model.OpenSlots; ++i) {
                // A slot byte holds the colour in its high four bits and the free seats in its low
                // four, and zero means an empty slot. For example, 0x23 adds three seats to colour
                // 2.
                const std::uint8_t slot = state.Slots[static_cast<std::size_t>(i)];
                if (slot) parked[static_cast<std::size_t>(slot >> 4)] += slot & 0x0f;
            }
            bool found = false;
            // Walks the line from the first waiting passenger and uses up parked seats on the way.
            // With one red seat parked and the line red, red, blue, the first red takes that seat
            // and the second is the first to need a car.
            for (std::size_t i = state.Head; i < model.Line.size() && !found; ++i) {
                const auto colour = static_cast<std::size_t>(model.Line[i]);
                if (parked[colour] > 0) {
                    --parked[colour];
                    continue;
                }
                std::vector<int> matching;
                for (const int m : moves)
                    if (static_cast<std::size_t>(model.Cars[static_cast<std::size_t>(m)].Color) == colour)
                        matching.push_back(m);
                // When no car of this colour can leave now, the search moves on to the next
                // passenger, so the player prepares for a later one instead of giving up.
                if (!matching.empty()) {
                    chosen = matching[static_cast<std::size_t>(rng.Range(0, static_cast<int>(matching.size())))];
                    found = true;
                }
            }
        }
        state = puzzle.Tap(state, chosen);
    }
}

// A search that stops at its budget counts as not winnable here, so the slack found through this
// function can be too low but not too high.
bool Winnable(const BoardModel& model) {
    const Puzzle puzzle(model);
    Solver solver(puzzle);
    return solver.Solve(puzzle.Start(), kMeasureLimits).Result == SolveResult::Outcome::Win;
}

// ------------------------------------------------------------------ placing

struct Params {
    // Cars placed directly on the lot. Cars queued in tunnels come on top of this number.
    int Cars = 6;
    int Colours = 3;
    int Slots = 4;
    // Most cars parked at once while the line is written. It must lie between 1 and Slots:
    // WriteLine looks for an empty slot whenever fewer than this many are taken, and each slot
    // above it is spare room for the player.
    int Window = 3;
    double SameCarRun = 0.7;  // chance that the next passenger boards the same car as the last one
    int Tunnels = 0;
    // Must not be empty by the time PickSize draws from it; ParamsFor fills in defaults.
    std::vector<CarType> Sizes;
};

// Falls back to the first box when none is marked solid, so the shape needs at least one box. The
// reference points into the layout and is valid only as long as that is.
const BoardLayout::Box& SolidBox(const BoardLayout::CarShape& shape) {
    for (const BoardLayout::Box& b : shape.Boxes)
        if (b.SolidOfCar) return b;
    return shape.Boxes.front();
}

// Tests the four ground corners and ignores height. The lot is an axis-aligned rectangle, so when
// all corners lie inside, the whole box does, whatever its turn about the vertical axis.
bool InsideLot(const Obb& box, const BoardLayout& layout, float margin) {
    const Engine::Vector3 r = box.Rotation * Engine::Vector3{1.f, 0.f, 0.f};
    const Engine::Vector3 f = box.Rotation * Engine::Vector3{0.f, 0.f, 1.f};
    for (const float u : {-1.f, 1.f})
        for (const float v : {-1.f, 1.f}) {
            const Engine::Vector3 c = box.Center + r * (u * box.HalfExtents.x) + f * (v * box.HalfExtents.z);
            if (c.x < layout.LotMinX + margin || c.x > layout.LotMaxX - margin || c.z < layout.LotMinZ + margin ||
                c.z > layout.LotMaxZ - margin)
                return false;
        }
    return true;
}

// Works on its own copy and leaves the height alone, since distances only matter on the ground.
Obb Grown(Obb box, float by) {
    box.HalfExtents += Engine::Vector3{by, 0.f, by};
    return box;
}

bool Clear(const Obb& box, const std::vector<Obb>& taken) {
    const Obb grown = Grown(box, kGap);
    return std::none_of(taken.begin(), taken.end(), [&](const Obb& o) { return Engine::Geometry::Overlap(grown, o); });
}

// Weighted draw that returns an index. With weights 4, 2, 1.5, 1.5 (total 9) and a random value of
// 0.5, x starts at 4.5, passes the first weight with 0.5 left and stops at index 1.
int Pick(Engine::Random& rng, const std::vector<double>& weights) {
    const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
    double x = static_cast<double>(rng.Value()) * total;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (x < weights[i]) return static_cast<int>(i);
        x -= weights[i];
    }
    // Reached when rounding leaves x at or above the last weight. It returns -1 for an empty list,
    // which callers must rule out.
    return static_cast<int>(weights.size()) - 1;
}

CarType PickSize(Engine::Random& rng, const std::vector<CarType>& sizes) {
    std::vector<double> weights;
    // With all three sizes the ten-seat car comes up in 1.5 of 10.5 draws, about one in seven. A
    // size listed twice is weighted twice.
    for (const CarType t : sizes) weights.push_back(t == CarType::Slot4 ? 5.0 : t == CarType::Slot6 ? 4.0 : 1.5);
    return sizes[static_cast<std::size_t>(Pick(rng, weights))];
}

float GridValue(Engine::Random& rng, float lo, float hi) {
    // Rounding down keeps the last value at or below hi, and the + 1 in the next line makes that
    // value reachable. From -5 to 5 there are 40 steps and 41 possible values.
    const int steps = static_cast<int>(std::floor((hi - lo) / kGrid));
    return lo + kGrid * static_cast<float>(rng.Range(0, steps + 1));
}

// Places tunnels against the lot's border, mouths inward, then the cars; false when the lot is full.
bool PlaceEverything(LevelConfig& level, const Params& p, const BoardLayout& layout, Engine::Random& rng) {
    // Solid boxes of everything placed so far, shared by the tunnel and car phases. Tunnels go
    // first because they need the border, while cars can use what remains. On false the level is
    // left partly filled, and the caller must discard it.
    std::vector<Obb> taken;
    if (p.Tunnels > 0) {
        if (!layout.Tunnel) return false;
        for (int t = 0; t < p.Tunnels; ++t) {
            bool placed = false;
            // Each try draws side, queue and position afresh. After 200 misses for one tunnel the
            // whole layout is given up.
            for (int attempt = 0; attempt < 200 && !placed; ++attempt) {
                // Bottom edge facing up, or a side facing across.
                const int side = rng.Range(0, 3);
                const float angle = side == 0 ? 0.f : side == 1 ? 90.f : 270.f;
                const Engine::Quaternion rotation = Engine::Math::Euler(0.f, angle, 0.f);
                TunnelData data;
                // Two to four cars, as the upper end is exclusive.
                const int queued = rng.Range(2, 5);
                // Red is only a placeholder; WriteLine sets the real colour once the exit order is
                // known.
                for (int j = 0; j < queued; ++j) data.TunnelCars.push_back({PickSize(rng, p.Sizes), ColorType::Red});
                const float x = GridValue(rng, layout.LotMinX, layout.LotMaxX);
                const float z = GridValue(rng, layout.LotMinZ, layout.LotMaxZ);
                const Engine::Vector3 position{x, 0.f, z};
                std::vector<Obb> boxes;
                // The tunnel's own boxes must come first in this list, because the border test
                // below takes the front one as the body.
                for (const BoardLayout::Box& b : layout.Tunnel->Boxes) boxes.push_back(b.At(position, rotation));
                // The mouth's box for the longest car it holds.
                const Engine::Vector3 mouth = position + rotation * (Engine::Vec3::One * layout.Tunnel->MouthPosition);
                const Engine::Quaternion mouthRotation = rotation * layout.Tunnel->MouthRotation;
                const Engine::Vector3 forward = rotation * Engine::Vec3::Forward;
                // Each queued car gets a box that starts at the mouth and reaches one car length
                // forward, so its centre is half a length out: 2 units for a car 4 long. These
                // boxes overlap one another, which does no harm because they are tested only
                // against what was placed earlier.
                for (const TunnelData::TunnelCar& car : data.TunnelCars) {
                    const Engine::Vector3 size = layout.Car(car.CarType).Size;
                    boxes.push_back(Obb{{mouth.x + forward.x * size.z * 0.5f, mouth.y + size.y * 0.5f,
                                         mouth.z + forward.z * size.z * 0.5f},
                                        mouthRotation,
                                        size * 0.5f});
                }
                bool ok = true;
                // The border margin is 0.05 here instead of kGap, so that a tunnel can stand right
                // against the edge. The distance to other boxes is still kGap.
                for (const Obb& b : boxes) ok = ok && InsideLot(b, layout, 0.05f) && Clear(b, taken);
                if (!ok) continue;
                // Every tunnel stands with its back to the border: nothing may hide behind it.
                const Obb& body = boxes.front();
                // Probes a point 0.6 behind the back face. With a half length of 1 that is 1.6
                // behind the centre, and if the point is still inside the lot there is room behind
                // the tunnel and the place is refused.
                const Engine::Vector3 back = body.Center - forward * (body.HalfExtents.z + 0.6f);
                if (back.x > layout.LotMinX && back.x < layout.LotMaxX && back.z > layout.LotMinZ &&
                    back.z < layout.LotMaxZ)
                    continue;
                data.Position = "(" + Num(x) + ", 0, " + Num(z) + ")";
                data.Rotation = "(0, " + Num(angle) + ", 0)";
                level.TunnelDatas.push_back(data);
                // The mouth boxes are reserved too, so no later car or tunnel is placed where the
                // queued cars come out.
                taken.insert(taken.end(), boxes.begin(), boxes.end());
                placed = true;
            }
            if (!placed) return false;
        }
    }
    // Cars: every free grid place for a drawn size and heading is a candidate; most of the time one
    // close to the cars already standing is taken, which packs the lot into rows that block each other.
    const std::array<float, 4> headings{0.f, 180.f, 90.f, 270.f};
    for (int c = 0; c < p.Cars; ++c) {
        bool placed = false;
        // A new try also draws a new size and heading, so a ten-seat car that no longer fits can
        // give way to a four-seat one.
        for (int attempt = 0; attempt < 12 && !placed; ++attempt) {
            const CarType type = PickSize(rng, p.Sizes);
            const float angle = headings[static_cast<std::size_t>(Pick(rng, {4.0, 2.0, 1.5, 1.5}))];
            const Engine::Quaternion rotation = Engine::Math::Euler(0.f, angle, 0.f);
            const BoardLayout::Box& shape = SolidBox(layout.Car(type));
            struct Candidate {
                Engine::Vector3 Position;
                Obb Solid;
                // Distance between centres to the closest box already placed, or 1e9 while nothing
                // stands on the lot.
                float Nearest;
            };
            std::vector<Candidate> candidates;
            // The small tolerance keeps the last row and column, which the repeated float
            // additions could otherwise push just past the border.
            for (float x = layout.LotMinX; x <= layout.LotMaxX + 1e-3f; x += kGrid)
                for (float z = layout.LotMinZ; z <= layout.LotMaxZ + 1e-3f; z += kGrid) {
                    const Engine::Vector3 position{x, 0.f, z};
                    const Obb solid = shape.At(position, rotation);
                    if (!InsideLot(solid, layout, kGap) || !Clear(solid, taken)) continue;
                    float nearest = 1e9f;
                    for (const Obb& o : taken) nearest = std::min(nearest, glm::length(o.Center - solid.Center));
                    candidates.push_back({position, solid, nearest});
                }
            if (candidates.empty()) continue;
            std::size_t pick = static_cast<std::size_t>(rng.Range(0, static_cast<int>(candidates.size())));
            // Seven times in ten the choice narrows to the nearest sixth of the places. From 60
            // candidates it picks among the closest 10; from 4 the division gives 0, and the lower
            // bound of 1 leaves the closest. The first box has no neighbours, so it keeps the
            // uniform pick.
            if (!taken.empty() && rng.Value() < 0.7f) {
                std::sort(candidates.begin(), candidates.end(),
                          [](const Candidate& a, const Candidate& b) { return a.Nearest < b.Nearest; });
                pick = static_cast<std::size_t>(rng.Range(0, std::max(1, static_cast<int>(candidates.size()) / 6)));
            }
            const Candidate& chosen = candidates[pick];
            level.CarDatas.push_back(CarData{type, ColorType::Red,
                                             "(" + Num(chosen.Position.x) + ", 0, " + Num(chosen.Position.z) + ")",
                                             "(0, " + Num(angle) + ", 0)"});
            taken.push_back(chosen.Solid);
            placed = true;
        }
        if (!placed) return false;
    }
    return true;
}

// An order in which every car can leave, each free when its turn comes; empty when some car never can.
std::vector<int> ExitOrder(const BoardModel& model, Engine::Random& rng) {
    const std::size_t n = model.Cars.size();
    std::vector<bool> standing(n, false), gone(n, false);
    // Lot cars hold the first indices of the model. Tunnel cars follow and start as not standing,
    // so they block nobody until they come out.
    for (int c = 0; c < model.LotCarCount; ++c) standing[static_cast<std::size_t>(c)] = true;
    std::vector<int> released(model.Tunnels.size(), 0);
    std::vector<int> current(model.Tunnels.size(), -1);
    // Lets each tunnel put out its next car once the previous one has left and nothing stands in
    // its mouth. One call releases at most one car per tunnel. A car with a shut mouth holds up
    // its queue for good, as the count does not advance, and the order then ends up empty.
    auto release = [&] {
        for (std::size_t t = 0; t < model.Tunnels.size(); ++t) {
            const std::vector<int>& queue = model.Tunnels[t].Queue;
            if ((current[t] >= 0 && standing[static_cast<std::size_t>(current[t])]) ||
                released[t] >= static_cast<int>(queue.size()))
                continue;
            const int next = queue[static_cast<std::size_t>(released[t])];
            const BoardModel::Car& car = model.Cars[static_cast<std::size_t>(next)];
            if (car.MouthShut) continue;
            if (std::any_of(car.MouthBlockers.begin(), car.MouthBlockers.end(),
                            [&](int b) { return standing[static_cast<std::size_t>(b)]; }))
                continue;
            standing[static_cast<std::size_t>(next)] = true;
            current[t] = next;
            ++released[t];
        }
    };
    // Brings out the first car of each tunnel that can open before any car is chosen, because
    // those cars may block others.
    release();
    std::vector<int> order;
    while (order.size() < n) {
        std::vector<int> free;
        for (std::size_t c = 0; c < n; ++c) {
            const BoardModel::Car& car = model.Cars[c];
            if (!standing[c] || !car.CanEverLeave()) continue;
            if (std::none_of(car.Blockers.begin(), car.Blockers.end(),
                             [&](int b) { return standing[static_cast<std::size_t>(b)]; }))
                free.push_back(static_cast<int>(c));
        }
        // Cars are left but none can move, so the partial order is thrown away. Callers take an
        // empty result as a locked layout.
        if (free.empty()) return {};
        const int c = free[static_cast<std::size_t>(rng.Range(0, static_cast<int>(free.size())))];
        standing[static_cast<std::size_t>(c)] = false;
        gone[static_cast<std::size_t>(c)] = true;
        order.push_back(c);
        // The car that just left may have been blocking a mouth or been the last one out of a
        // tunnel, so the tunnels are tried again before the next choice.
        release();
    }
    return order;
}

// Colours the cars and writes the line by playing `order` with `window` cars parked at most.
void WriteLine(LevelConfig& level, const BoardModel& model, const std::vector<int>& order, const Params& p,
               Engine::Random& rng) {
    // The level's colours, drawn from all ten (the game repaints them from a palette anyway).
    std::vector<ColorType> all;
    for (int i = 0; i < ColorTypeCount; ++i) all.push_back(static_cast<ColorType>(i));
    for (int i = ColorTypeCount - 1; i > 0; --i)
        std::swap(all[static_cast<std::size_t>(i)], all[static_cast<std::size_t>(rng.Range(0, i + 1))]);
    // Never more colours than cars, or some colour would have no car to carry it: 6 colours for 4
    // cars become 4.
    const int colours = std::min<int>(p.Colours, static_cast<int>(model.Cars.size()));
    std::vector<ColorType> palette(all.begin(), all.begin() + colours);

    // Every colour on at least one car, the rest at random.
    std::vector<ColorType> carColour(model.Cars.size());
    // A shuffled copy decides which cars receive the guaranteed colours. The order itself must
    // stay as drawn, because the play below follows it.
    std::vector<int> shuffled = order;
    for (int i = static_cast<int>(shuffled.size()) - 1; i > 0; --i)
        std::swap(shuffled[static_cast<std::size_t>(i)], shuffled[static_cast<std::size_t>(rng.Range(0, i + 1))]);
    for (std::size_t i = 0; i < shuffled.size(); ++i)
        carColour[static_cast<std::size_t>(shuffled[i])] =
            i < palette.size() ? palette[i] : palette[static_cast<std::size_t>(rng.Range(0, colours))];

    // A car in a slot during the imagined play, with the seats it still has free. It gives up the
    // slot when they reach zero.
    struct Parked {
        ColorType Colour;
        int Free;
    };
    std::vector<std::optional<Parked>> slots(static_cast<std::size_t>(p.Slots));
    auto occupied = [&] {
        return std::count_if(slots.begin(), slots.end(), [](const auto& s) { return s.has_value(); });
    };
    std::size_t next = 0;
    int last = -1;
    level.CustomerOrder.clear();
    while (true) {
        // Parks cars in exit order until the window is full. With a window of 2 and the order 5,
        // 2, 7, cars 5 and 2 park first and 7 waits until one of them is full.
        while (occupied() < p.Window && next < order.size()) {
            const BoardModel::Car& car = model.Cars[static_cast<std::size_t>(order[next])];
            for (auto& s : slots)
                if (!s) {
                    s = Parked{carColour[static_cast<std::size_t>(order[next])], car.Seats};
                    break;
                }
            ++next;
        }
        // Slots are empty here only when every car has parked and filled up. The line therefore
        // has exactly one passenger per seat: cars of 4, 6 and 4 seats give 14 passengers.
        if (occupied() == 0) break;
        int chosen = last;
        // Stays with the last slot by chance SameCarRun, which makes runs of one colour. If that
        // slot was emptied and refilled in the meantime, the run goes on with the new car's
        // colour.
        if (chosen < 0 || !slots[static_cast<std::size_t>(chosen)] || rng.Value() >= p.SameCarRun) {
            std::vector<int> candidates;
            for (std::size_t i = 0; i < slots.size(); ++i)
                if (slots[i]) candidates.push_back(static_cast<int>(i));
            chosen = candidates[static_cast<std::size_t>(rng.Range(0, static_cast<int>(candidates.size())))];
        }
        const ColorType colour = slots[static_cast<std::size_t>(chosen)]->Colour;
        level.CustomerOrder.push_back(static_cast<std::int32_t>(colour));
        // The game seats the passenger in the first parked car of its colour.
        for (auto& s : slots)
            if (s && s->Colour == colour) {
                // The seat may come from another car than the chosen one when two share a colour.
                // The chosen slot itself has this colour, so a match exists and each passenger
                // uses up exactly one seat.
                if (--s->Free == 0) s.reset();
                break;
            }
        last = chosen;
    }

    for (std::size_t c = 0; c < model.Cars.size(); ++c) {
        const BoardModel::Car& car = model.Cars[c];
        // Colours go back to where the level stores the car: by lot index, or by tunnel and place
        // in its queue when that index is negative.
        if (car.LotIndex >= 0) {
            level.CarDatas[static_cast<std::size_t>(car.LotIndex)].ColorType = carColour[c];
        } else {
            level.TunnelDatas[static_cast<std::size_t>(car.Tunnel)]
                .TunnelCars[static_cast<std::size_t>(car.QueueIndex)]
                .ColorType = carColour[c];
        }
    }
    level.ColorMapping.Clear();
    level.CustomerColorCounting.Clear();
    // Numbers the colours from 0 in palette order and counts the passengers of each, so the counts
    // add up to the length of the line.
    for (std::size_t i = 0; i < palette.size(); ++i) {
        level.ColorMapping.Add(palette[i], static_cast<std::int32_t>(i));
        level.CustomerColorCounting.Add(
            palette[i], static_cast<std::int32_t>(std::count(level.CustomerOrder.begin(), level.CustomerOrder.end(),
                                                             static_cast<std::int32_t>(palette[i]))));
    }
}

// An option above zero wins over the value taken from the difficulty. It is called anew for every
// attempt, so car count, slots and window can differ between candidates of one level.
Params ParamsFor(const GenerateOptions& o, Engine::Random& rng) {
    const int d = std::clamp(o.Difficulty, 1, 10);
    Params p;
    // A lot of 10 by 12 holds about sixteen cars with room to drive out.
    const int lo = o.MinCars > 0 ? o.MinCars : std::min(2 + d, 10);
    // Difficulty 3 gives 5 to 7 cars, less two per tunnel, and difficulty 10 gives 10 to 12. A
    // maximum below the minimum is raised to it, which keeps the range valid for the draw.
    const int hi = o.MaxCars > 0 ? std::max(o.MaxCars, lo) : std::min(4 + d, 12);
    // Each tunnel and the mouth in front of it take the room of about two cars.
    p.Cars = std::max(1, rng.Range(lo, hi + 1) - (o.MinCars > 0 ? 0 : 2 * o.Tunnels));
    // Integer division: difficulty 1 gives 3 colours, 3 gives 4, 5 gives 5, and from 7 on it is 6.
    p.Colours = o.Colours > 0 ? o.Colours : std::min(6, 2 + (d + 1) / 2);
    p.Slots = o.Slots > 0 ? o.Slots : (d >= 8 && rng.Value() < 0.5f ? 3 : 4);
    // With 4 slots the window is 2 up to difficulty 3, then 3 or 4 up to difficulty 6, then all 4.
    // A full window leaves no spare slot for a wrong tap.
    p.Window = std::max(1, p.Slots - (d <= 3 ? 2 : d <= 6 ? rng.Range(0, 2) : 0));
    // Falls from 0.84 at difficulty 1 to 0.30 at 10, so the line switches colour more often.
    p.SameCarRun = 0.9 - 0.06 * d;
    p.Tunnels = o.Tunnels;
    p.Sizes = o.Sizes;
    if (p.Sizes.empty()) {
        p.Sizes = {CarType::Slot4, CarType::Slot6};
        if (d >= 3) p.Sizes.push_back(CarType::Slot10);
    }
    return p;
}

}  // namespace

std::string DifficultyMeasure::Text() const {
    char text[200];
    std::snprintf(text, sizeof text,
                  "score %.1f: attentive-win %.2f, random-win %.2f, first-tap-dead %.2f, slack %d, blocking %d, %d "
                  "taps, %zu states",
                  Score, AttentiveWin, RandomWin, FirstTapDead, Slack, Blocking, Taps, States);
    return text;
}

DifficultyMeasure MeasureDifficulty(const BoardModel& model, std::uint64_t seed) {
    DifficultyMeasure m;
    m.Blocking = model.BlockingRelationCount();
    const Puzzle puzzle(model);
    Solver solver(puzzle);
    const Puzzle::State start = puzzle.Start();
    const SolveResult result = solver.Solve(start, kMeasureLimits);
    m.States = result.States;
    m.Winnable = result.Result == SolveResult::Outcome::Win;
    m.Taps = static_cast<int>(result.Taps.size());
    // A level without a proven win keeps the defaults for the rest, including a score of 0, so
    // callers have to look at Winnable before they trust the score.
    if (!m.Winnable) return m;

    std::vector<int> moves;
    puzzle.Moves(start, moves);
    int dead = 0;
    // Tries every first tap and solves what follows. Only a lost state or a proven lack of a win
    // counts as dead; a search that runs out of budget does not.
    for (const int first : moves) {
        const Puzzle::State next = puzzle.Tap(start, first);
        const Puzzle::Status status = puzzle.StatusOf(next);
        if (status == Puzzle::Status::Won) continue;
        if (status != Puzzle::Status::Playing ||
            solver.Solve(next, kMeasureLimits).Result == SolveResult::Outcome::NoWin)
            ++dead;
    }
    m.FirstTapDead = moves.empty() ? 0.0 : static_cast<double>(dead) / static_cast<double>(moves.size());

    // Both kinds of play share this stream, random ones first, so a change to the random plays
    // also shifts the attentive results.
    Engine::Random rng(seed);
    int wins = 0, attentive = 0;
    for (int i = 0; i < kRandomPlays; ++i) wins += RandomPlayWins(puzzle, rng) ? 1 : 0;
    for (int i = 0; i < kRandomPlays; ++i) attentive += AttentivePlayWins(puzzle, rng) ? 1 : 0;
    m.RandomWin = static_cast<double>(wins) / kRandomPlays;
    m.AttentiveWin = static_cast<double>(attentive) / kRandomPlays;

    // Takes slots away from a copy, one at a time, until the level stops being winnable. If 4
    // slots can drop to 3 and 2 but not to 1, the slack is 2. The last slot is never removed.
    BoardModel fewer = model;
    while (fewer.OpenSlots > 1) {
        --fewer.OpenSlots;
        if (!Winnable(fewer)) break;
        ++m.Slack;
    }
    const double slackPart = m.Slack == 0 ? 1.0 : m.Slack == 1 ? 0.5 : m.Slack == 2 ? 0.2 : 0.0;
    // The four weights add up to 1, so the score stays between 0 and 10. Attentive 0.80, random
    // 0.40, dead 0.20 and slack 1 give 10 * (0.09 + 0.15 + 0.03 + 0.075) = 3.45.
    m.Score =
        10.0 * (0.45 * (1.0 - m.AttentiveWin) + 0.25 * (1.0 - m.RandomWin) + 0.15 * m.FirstTapDead + 0.15 * slackPart);
    return m;
}

// Neighbouring bands overlap by half a point: difficulty 3 asks for 2.0 to 3.5 and difficulty 4
// for 3.0 to 4.5. Values outside 1 to 10 are clamped first.
std::pair<double, double> ScoreBand(int difficulty) {
    const double d = std::clamp(difficulty, 1, 10);
    return {std::max(0.0, d - 1.0), d + 0.5};
}

std::vector<GeneratedLevel> GenerateLevels(const GenerateOptions& options, const GameConfig& config,
                                           const BoardLayout& layout, std::string* error) {
    std::vector<GeneratedLevel> out;
    const auto [lo, hi] = ScoreBand(options.Difficulty);
    const double target = (lo + hi) / 2.0;
    for (int i = 0; i < options.Count; ++i) {
        // Each level has its own stream, so the number of attempts one level needs does not affect
        // the next. The products wrap around, which is well defined for unsigned numbers.
        Engine::Random rng(options.Seed * 0x9E3779B97F4A7C15ull +
                           static_cast<std::uint64_t>(i) * 0xBF58476D1CE4E5B9ull + 1);
        std::shared_ptr<LevelConfig> bestLevel;
        DifficultyMeasure bestMeasure;
        double bestDistance = 1e9;
        int attempts = 0;
        // Why candidates were dropped, for the message when none is left.
        int crowded = 0, tangled = 0, refused = 0, unwinnable = 0;
        for (int attempt = 0; attempt < options.Attempts; ++attempt) {
            ++attempts;
            const Params p = ParamsFor(options, rng);
            auto level = std::make_shared<LevelConfig>();
            level->Level = options.FirstNumber + i;
            level->UnlockedParkingSlot = p.Slots;
            level->Difficulty = options.Difficulty >= 8   ? LevelDifficulty::Hard
                                : options.Difficulty >= 5 ? LevelDifficulty::Medium
                                                          : LevelDifficulty::Easy;
            level->GoldReward = static_cast<float>(100 + 10 * options.Difficulty);
            level->CustomerOrder = {0};  // replaced below; the model wants a line
            if (!PlaceEverything(*level, p, layout, rng)) {
                ++crowded;
                continue;
            }
            BoardModel model;
            // The first model is built from placeholder colours and serves only for the geometry.
            // A layout that the model refuses by throwing costs one attempt, not the run.
            try {
                model = BoardModel::Build(*level, layout);
            } catch (const std::exception&) {
                ++refused;
                continue;
            }
            const std::vector<int> order = ExitOrder(model, rng);
            if (order.empty()) {
                ++tangled;
                continue;
            }
            WriteLine(*level, model, order, p, rng);
            if (!CheckLevelAgainstConfig(*level, config).empty() || !level->Validate().empty()) {
                ++refused;
                continue;
            }
            // Built again because the first model still has the placeholder colours and line, and
            // the puzzle plays from the model.
            model = BoardModel::Build(*level, layout);
            const DifficultyMeasure measure = MeasureDifficulty(model, options.Seed + static_cast<std::uint64_t>(i));
            if (!measure.Winnable) {
                ++unwinnable;
                continue;
            }
            // Zero inside the band, otherwise how far outside: for difficulty 3 a score of 1.2 is
            // 0.8 away.
            const double distance = measure.Score < lo   ? lo - measure.Score
                                    : measure.Score > hi ? measure.Score - hi
                                                         : 0.0;
            if (!bestLevel || distance < bestDistance ||
                (distance == 0.0 && std::abs(measure.Score - target) < std::abs(bestMeasure.Score - target))) {
                bestDistance = distance;
                bestLevel = level;
                bestMeasure = measure;
            }
            // The first candidate inside the band ends the search. Without one, the closest of all
            // attempts is used, so callers must compare the score with the band themselves.
            if (distance == 0.0) break;
        }
        if (!bestLevel) {
            if (error)
                *error = "no winnable level found in " + std::to_string(options.Attempts) + " attempts for level " +
                         std::to_string(options.FirstNumber + i) + " (lot too full " + std::to_string(crowded) +
                         ", cars locked in " + std::to_string(tangled) + ", refused " + std::to_string(refused) +
                         ", line not playable " + std::to_string(unwinnable) + ")";
            // All or nothing: levels already finished are dropped as well when one cannot be made.
            return {};
        }
        GeneratedLevel generated;
        generated.Level = bestLevel;
        generated.Measure = bestMeasure;
        generated.Attempts = attempts;
        const BoardModel model = BoardModel::Build(*bestLevel, layout);
        const Puzzle puzzle(model);
        Solver solver(puzzle);
        // Solved once more because the measure keeps only the number of taps, and the script needs
        // the taps themselves.
        const SolveResult result = solver.Solve(puzzle.Start(), kMeasureLimits);
        generated.Script = MakeScript(puzzle, result.Taps, layout).Text();
        // Plays the script in the game itself. If the model and the game disagree, the whole run
        // stops with an error instead of trying another candidate.
        const ReplayResult replay = Replay(*bestLevel, generated.Script);
        if (!replay.Won) {
            if (error)
                *error = "level " + std::to_string(bestLevel->Level) + ": the model's win is not a win in the game (" +
                         replay.Detail + ")";
            return {};
        }
        out.push_back(std::move(generated));
    }
    return out;
}
