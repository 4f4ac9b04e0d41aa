/*
 * Plays the puzzle on small copyable states, searches them depth first for a winning list of taps,
 * and turns such a list into timed script text. Each tap copies the state, parks the car, serves
 * the line and lets the tunnels release, so the state it returns is already at rest. The search
 * asks the rules for the status, the moves and a lower bound on the slots needed, and remembers
 * states it has searched in full without a win. Script making runs the taps through the same rules
 * again, because list places and waits depend on what each tap releases and fills.
 */
#include "tools/solver/Solver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_set>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint8_t kStanding = 1;

// A byte of 5 means two cars let out with the second still standing, 4 means the second has gone
// too, and 0 means none let out yet.
int Released(std::uint8_t tunnel) { return tunnel >> 1; }
bool LastStands(std::uint8_t tunnel) { return (tunnel & kStanding) != 0; }
// Colour 3 with 5 free seats is 0x35. Both halves must fit in four bits, as 16 seats would spill
// into the colour. A parked car keeps at least one free seat, so even colour 0 differs from a free
// slot.
int ColourOf(std::uint8_t slot) { return slot >> 4; }
int SeatsOf(std::uint8_t slot) { return slot & 0x0f; }

// A tunnel's car rolls out half a second after the tunnel may let it out and takes half a second
// more; the first cars come out half a second after the tunnels are set up, a little before taps
// come on. A margin on top keeps a slow frame from mattering.
constexpr double kFirstReleaseWait = 1.5;
constexpr double kReleaseWait = 1.0;
// Added to the layout's boarding walk before a freed slot counts as ready for the next car.
constexpr double kWalkMargin = 0.5;
// The line closes up this long after sending a passenger before it sends the next.
constexpr double kLineStep = 0.25;

}  // namespace

// ------------------------------------------------------------------ the rules

Puzzle::Puzzle(const BoardModel& model) : _model(model) {
    // The model is held by reference, so it must outlive the puzzle and keep its car numbering.
    const std::size_t n = model.Cars.size();
    _blockers.resize(n);
    _canEverLeave.resize(n);
    for (std::size_t c = 0; c < n; ++c) {
        for (const int b : model.Cars[c].Blockers) _blockers[c].set(static_cast<std::size_t>(b));
        _canEverLeave[c] = model.Cars[c].CanEverLeave();
    }
}

// A lot car stands until its Gone bit is set; a tunnel car stands only while it is the latest one
// let out. With a tunnel byte of 5, the car at queue index 1 stands, index 0 has left, and index 2
// is neither: it still waits inside.
bool Puzzle::Stands(const State& state, int car) const {
    const BoardModel::Car& c = _model.Cars[static_cast<std::size_t>(car)];
    if (c.LotIndex >= 0) return (state.Gone & (std::uint64_t{1} << car)) == 0;
    const std::uint8_t t = state.Tunnels[static_cast<std::size_t>(c.Tunnel)];
    return Released(t) == c.QueueIndex + 1 && LastStands(t);
}

// False for a car still queued in its tunnel, so this is not the opposite of Stands. Hopeless
// relies on that: a queued car of the head's colour may still come to serve it.
bool Puzzle::HasLeft(const State& state, int car) const {
    const BoardModel::Car& c = _model.Cars[static_cast<std::size_t>(car)];
    if (c.LotIndex >= 0) return (state.Gone & (std::uint64_t{1} << car)) != 0;
    const std::uint8_t t = state.Tunnels[static_cast<std::size_t>(c.Tunnel)];
    return c.QueueIndex + 1 < Released(t) || (c.QueueIndex + 1 == Released(t) && !LastStands(t));
}

int Puzzle::FreeSlots(const State& state) const {
    int free = 0;
    for (int i = 0; i < _model.OpenSlots; ++i) free += state.Slots[static_cast<std::size_t>(i)] == 0 ? 1 : 0;
    return free;
}

void Puzzle::Serve(State& state, Step* step) const {
    const std::size_t open = static_cast<std::size_t>(_model.OpenSlots);
    while (state.Head < _model.Line.size()) {
        const int colour = static_cast<int>(_model.Line[state.Head]);
        std::size_t slot = open;
        for (std::size_t i = 0; i < open; ++i)
            if (state.Slots[i] != 0 && ColourOf(state.Slots[i]) == colour) {
                slot = i;
                break;
            }
        if (slot == open) return;
        ++state.Head;
        const int seats = SeatsOf(state.Slots[slot]) - 1;
        if (seats == 0) {
            state.Slots[slot] = 0;
            if (step) step->FilledACar = true;
        } else {
            state.Slots[slot] = static_cast<std::uint8_t>(colour << 4 | seats);
        }
    }
}

// One pass is enough: releasing only adds standing cars, so a tunnel skipped earlier in the pass
// cannot become clear later in it. A car let out by an earlier tunnel already counts as standing
// when a later tunnel checks its mouth.
void Puzzle::Release(State& state, Step* step) const {
    for (std::size_t t = 0; t < _model.Tunnels.size(); ++t) {
        const std::uint8_t tunnel = state.Tunnels[t];
        const std::vector<int>& queue = _model.Tunnels[t].Queue;
        if (LastStands(tunnel) || Released(tunnel) >= static_cast<int>(queue.size())) continue;
        const int next = queue[static_cast<std::size_t>(Released(tunnel))];
        const BoardModel::Car& car = _model.Cars[static_cast<std::size_t>(next)];
        if (car.MouthShut) continue;
        bool clear = true;
        for (const int b : car.MouthBlockers) clear = clear && !Stands(state, b);
        if (!clear) continue;
        // A tunnel at 2 (one car out and gone) becomes (1 + 1) << 1 | 1 = 5.
        state.Tunnels[t] = static_cast<std::uint8_t>((Released(tunnel) + 1) << 1 | kStanding);
        if (step) step->Released.push_back(next);
    }
}

Puzzle::State Puzzle::Start(Step* step) const {
    State state;
    Release(state, step);
    return state;
}

void Puzzle::Moves(const State& state, std::vector<int>& out) const {
    out.clear();
    // An empty result here can mean a full board or a finished line; StatusOf tests both before it
    // asks for moves, so there an empty list means Stuck.
    if (FreeSlots(state) == 0 || state.Head >= _model.Line.size()) return;
    const int n = static_cast<int>(_model.Cars.size());
    for (int c = 0; c < n; ++c) {
        if (!_canEverLeave[static_cast<std::size_t>(c)] || !Stands(state, c)) continue;
        bool free = true;
        for (const int b : _model.Cars[static_cast<std::size_t>(c)].Blockers) free = free && !Stands(state, b);
        if (free) out.push_back(c);
    }
}

// The car must be one that Moves lists for this state, since neither its way out nor the free slot
// is checked again here.
Puzzle::State Puzzle::Tap(const State& state, int car, Step* step) const {
    State next = state;
    const BoardModel::Car& c = _model.Cars[static_cast<std::size_t>(car)];
    if (c.LotIndex >= 0) {
        next.Gone |= std::uint64_t{1} << car;
    } else {
        // Clearing the bit before Release lets the same tunnel send out its next car within this
        // tap.
        next.Tunnels[static_cast<std::size_t>(c.Tunnel)] &= static_cast<std::uint8_t>(~kStanding);
    }
    for (int i = 0; i < _model.OpenSlots; ++i)
        if (next.Slots[static_cast<std::size_t>(i)] == 0) {
            next.Slots[static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(static_cast<int>(c.Color) << 4 | c.Seats);
            break;
        }
    Serve(next, step);
    Release(next, step);
    return next;
}

Puzzle::Status Puzzle::StatusOf(const State& state) const {
    // Asked before the slots are counted, because the line can run out while cars with free seats
    // still hold every slot.
    if (state.Head >= _model.Line.size()) return Status::Won;
    if (FreeSlots(state) == 0) return Status::Lost;
    std::vector<int> moves;
    Moves(state, moves);
    return moves.empty() ? Status::Stuck : Status::Playing;
}

// Walks the cars in the way, and those in their way, counting each once: a car blocked by a
// standing car that is itself blocked by another costs 3. It is a lower bound, as cars that
// tunnels may yet put in the way are not counted. The seen set ends cycles and keeps the stack
// within kMaxCars.
int Puzzle::ExitCost(const State& state, int car, std::bitset<kMaxCars>* cars) const {
    std::bitset<kMaxCars> seen;
    int stack[kMaxCars];
    int top = 0;
    stack[top++] = car;
    seen.set(static_cast<std::size_t>(car));
    int count = 0;
    while (top > 0) {
        const int x = stack[--top];
        ++count;
        // One car that can never leave spoils the whole chain; `cars` is then left unwritten.
        if (!_canEverLeave[static_cast<std::size_t>(x)]) return -1;
        const BoardModel::Car& c = _model.Cars[static_cast<std::size_t>(x)];
        auto need = [&](int y) {
            if (!seen.test(static_cast<std::size_t>(y))) {
                seen.set(static_cast<std::size_t>(y));
                stack[top++] = y;
            }
        };
        for (const int b : c.Blockers)
            if (Stands(state, b)) need(b);
        // A car still inside also needs its mouth clear and the car ahead of it in the queue gone.
        // That car brings in its own predecessor, so queue index 2 of an untouched tunnel costs at
        // least 3.
        if (c.Tunnel >= 0 && !Stands(state, x)) {
            for (const int b : c.MouthBlockers)
                if (Stands(state, b)) need(b);
            if (c.QueueIndex > 0) {
                const int before = _model.Tunnels[static_cast<std::size_t>(c.Tunnel)]
                                       .Queue[static_cast<std::size_t>(c.QueueIndex - 1)];
                if (!HasLeft(state, before)) need(before);
            }
        }
    }
    if (cars) *cars = seen;
    return count;
}

// Compares the cheapest way to the head's colour with the free slots. With 2 free, a cost of 2 may
// work, since the blocker takes one slot and the wanted car the other; a cost of 3 cannot. Because
// ExitCost never overestimates, a true result is certain.
bool Puzzle::Hopeless(const State& state) const {
    if (state.Head >= _model.Line.size()) return false;
    const int head = static_cast<int>(_model.Line[state.Head]);
    for (int i = 0; i < _model.OpenSlots; ++i) {
        const std::uint8_t slot = state.Slots[static_cast<std::size_t>(i)];
        if (slot != 0 && ColourOf(slot) == head) return false;
    }
    const int free = FreeSlots(state);
    const int n = static_cast<int>(_model.Cars.size());
    for (int c = 0; c < n; ++c) {
        if (static_cast<int>(_model.Cars[static_cast<std::size_t>(c)].Color) != head || HasLeft(state, c)) continue;
        const int cost = ExitCost(state, c);
        if (cost >= 0 && cost <= free) return false;
    }
    return true;
}

// ------------------------------------------------------------------ the search

namespace {

struct Key {
    std::uint64_t Gone, Slots, Tunnels;
    bool operator==(const Key&) const = default;
};

struct KeyHash {
    std::size_t operator()(const Key& k) const {
        auto mix = [](std::uint64_t x) {
            x ^= x >> 30;
            x *= 0xbf58476d1ce4e5b9ull;
            x ^= x >> 27;
            x *= 0x94d049bb133111ebull;
            return x ^ (x >> 31);
        };
        // Nesting the rounds makes the hash depend on which field holds a value, where a plain XOR
        // would let equal fields cancel out. A collision costs only time, as the whole key is
        // compared.
        return static_cast<std::size_t>(mix(k.Gone ^ mix(k.Slots ^ mix(k.Tunnels))));
    }
};

// Packs one byte per slot and per tunnel, so neither array may exceed eight entries: a shift by 64
// is undefined.
Key KeyOf(const Puzzle::State& s) {
    Key k{s.Gone, 0, 0};
    for (std::size_t i = 0; i < s.Slots.size(); ++i) k.Slots |= std::uint64_t{s.Slots[i]} << (8 * i);
    for (std::size_t i = 0; i < s.Tunnels.size(); ++i) k.Tunnels |= std::uint64_t{s.Tunnels[i]} << (8 * i);
    return k;
}

}  // namespace

// The Hopeless set lives on between calls to Solve, while the path, the counter, the limits and
// the clock are set anew by each call.
struct Solver::Search {
    explicit Search(const Puzzle& p) : Rules(p) {}

    const Puzzle& Rules;
    std::unordered_set<Key, KeyHash> Hopeless;  // states from which no win exists
    std::vector<int> Path;
    std::size_t States = 0;
    SolveLimits Limits;
    Clock::time_point Began;
    bool OutOfBudget = false;

    // The clock is read only when States is a multiple of 1024, so a time limit may be overrun by
    // the states between two readings. The state limit is exact.
    bool OverBudget() {
        if (States >= Limits.MaxStates) return true;
        if (Limits.MaxSeconds > 0.0 && (States & 1023) == 0)
            return std::chrono::duration<double>(Clock::now() - Began).count() > Limits.MaxSeconds;
        return false;
    }

    // Taps in the order worth trying: cars of the head's colour, then cars that stand in the way of
    // the cheapest car of that colour, then by how soon their passengers come.
    void Order(const Puzzle::State& s, std::vector<int>& moves) const {
        // Needs an unfinished line, since it reads the passenger at Head; Win calls it only for a
        // state that is Playing.
        const BoardModel& model = Rules.Model();
        const int head = static_cast<int>(model.Line[s.Head]);
        std::bitset<Puzzle::kMaxCars> route;
        int best = std::numeric_limits<int>::max();
        for (int c = 0; c < static_cast<int>(model.Cars.size()); ++c) {
            if (static_cast<int>(model.Cars[static_cast<std::size_t>(c)].Color) != head || Rules.HasLeft(s, c))
                continue;
            std::bitset<Puzzle::kMaxCars> cars;
            const int cost = Rules.ExitCost(s, c, &cars);
            // On equal cost the lower car number keeps the route.
            if (cost >= 0 && cost < best) {
                best = cost;
                route = cars;
            }
        }
        // How far down the line each colour's next passenger without a seat waits.
        std::array<int, ColorTypeCount> capacity{};
        for (int i = 0; i < model.OpenSlots; ++i) {
            const std::uint8_t slot = s.Slots[static_cast<std::size_t>(i)];
            if (slot != 0) capacity[static_cast<std::size_t>(ColourOf(slot))] += SeatsOf(slot);
        }
        std::array<int, ColorTypeCount> soonest;
        soonest.fill(std::numeric_limits<int>::max());
        int unknown = ColorTypeCount;
        for (std::size_t i = s.Head; i < model.Line.size() && unknown > 0; ++i) {
            const auto colour = static_cast<std::size_t>(model.Line[i]);
            if (capacity[colour] > 0) {
                --capacity[colour];
            } else if (soonest[colour] == std::numeric_limits<int>::max()) {
                soonest[colour] = static_cast<int>(i - s.Head);
                --unknown;
            }
        }
        std::vector<std::pair<long long, int>> ranked;
        ranked.reserve(moves.size());
        for (const int m : moves) {
            const auto colour = static_cast<std::size_t>(model.Cars[static_cast<std::size_t>(m)].Color);
            const int rank = static_cast<int>(colour) == head ? 0 : route.test(static_cast<std::size_t>(m)) ? 1 : 2;
            // The rank sits above bit 40 and the distance is capped at 1 << 30, so distance only
            // decides within a rank: rank 1 at distance 0 still comes after rank 0 at any
            // distance.
            ranked.emplace_back(static_cast<long long>(rank) << 40 | std::min(soonest[colour], 1 << 30), m);
        }
        // Being stable, the sort leaves ties in car number order, so the same state gives the same
        // order of taps.
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < moves.size(); ++i) moves[i] = ranked[i].second;
    }

    // True leaves the winning taps in Path, as the pop is skipped on the way out. False means no
    // win only while OutOfBudget is unset. Each tap removes a car for good, so the recursion is no
    // deeper than the number of cars.
    bool Win(const Puzzle::State& s) {
        const Puzzle::Status status = Rules.StatusOf(s);
        if (status == Puzzle::Status::Won) return true;
        if (status != Puzzle::Status::Playing || Rules.Hopeless(s)) return false;
        // The next tap parks a car: that many slots are left free while it waits to be served.
        if (Limits.KeepFree > 0 && Rules.FreeSlots(s) - 1 < Limits.KeepFree) return false;
        const Key key = KeyOf(s);
        if (Hopeless.count(key)) return false;
        // Tested after the memory lookup, so states already known to be hopeless cost nothing from
        // the budget.
        if (OverBudget()) {
            OutOfBudget = true;
            return false;
        }
        ++States;
        std::vector<int> moves;
        Rules.Moves(s, moves);
        Order(s, moves);
        for (const int m : moves) {
            Path.push_back(m);
            if (Win(Rules.Tap(s, m))) return true;
            Path.pop_back();
            // Leaves before the insert below: a branch was cut short, and recording this state
            // would turn "not known" into "no win" for later calls too.
            if (OutOfBudget) return false;
        }
        // Only a fully searched state is known to be hopeless.
        Hopeless.insert(key);
        return false;
    }
};

// The puzzle is held by reference and must outlive the solver.
Solver::Solver(const Puzzle& puzzle) : _puzzle(puzzle), _search(std::make_unique<Search>(puzzle)) {}
// Defined here because destroying the unique_ptr needs the complete Search type.
Solver::~Solver() = default;

SolveResult Solver::Solve(const Puzzle::State& from, const SolveLimits& limits) {
    Search& s = *_search;
    // What is hopeless depends on how many slots must stay free.
    if (limits.KeepFree != s.Limits.KeepFree) s.Hopeless.clear();
    s.Path.clear();
    s.States = 0;
    s.Limits = limits;
    s.Began = Clock::now();
    s.OutOfBudget = false;
    SolveResult result;
    const bool won = s.Win(from);
    result.Seconds = std::chrono::duration<double>(Clock::now() - s.Began).count();
    result.States = s.States;
    if (won) {
        result.Result = SolveResult::Outcome::Win;
        result.Taps = s.Path;
    } else {
        // A single branch refused for lack of budget is enough to make a missing win Undecided.
        result.Result = s.OutOfBudget ? SolveResult::Outcome::Undecided : SolveResult::Outcome::NoWin;
    }
    return result;
}

// Starts with an empty memory each time; to search several states of one puzzle, a kept Solver
// reuses what it has learnt.
SolveResult Solve(const BoardModel& model, const SolveLimits& limits) {
    const Puzzle puzzle(model);
    Solver solver(puzzle);
    return solver.Solve(puzzle.Start(), limits);
}

// ------------------------------------------------------------------ the script

namespace {
std::string Seconds(double s) {
    char text[32];
    // Rounds up to a tenth, so a wait is not shortened by printing: 2.31 becomes 2.4.
    std::snprintf(text, sizeof text, "%.1f", std::ceil(s * 10.0) / 10.0);
    return text;
}
}  // namespace

std::string Script::Text() const {
    std::string text;
    auto add = [&text](const std::string& action) {
        if (!text.empty()) text += "; ";
        text += action;
    };
    if (WaitFirst > 0.0) add("wait " + Seconds(WaitFirst));
    // The script names cars by their place in the level manager's list, which differs from the
    // model's number once tunnel cars come out in another order.
    for (const ScriptTap& tap : Taps) {
        add("tap car " + std::to_string(tap.ListIndex));
        if (tap.WaitAfter > 0.0) add("wait " + Seconds(tap.WaitAfter));
    }
    return text;
}

Script MakeScript(const Puzzle& puzzle, const std::vector<int>& taps, const BoardLayout& layout) {
    // The taps must be playable in this order from the start, as the solver returns them.
    const BoardModel& model = puzzle.Model();
    // The level manager lists the lot's cars first, then each car a tunnel lets out as it comes out.
    std::vector<int> listIndex(model.Cars.size(), -1);
    for (int c = 0; c < model.LotCarCount; ++c) listIndex[static_cast<std::size_t>(c)] = c;
    int listed = model.LotCarCount;
    Script script;
    Puzzle::Step start;
    Puzzle::State state = puzzle.Start(&start);
    for (const int c : start.Released) listIndex[static_cast<std::size_t>(c)] = listed++;
    if (!start.Released.empty()) script.WaitFirst = kFirstReleaseWait;
    // Slots the model has freed but whose car's last passenger may still be walking to it (seconds
    // left of the longest walk): a tap that would park in one of them waits for the walk, so that it
    // parks where the model says. Time passes meanwhile: the line closes up for a quarter of a second
    // after each passenger it sends, and the board settles before every tap.
    std::vector<double> walking(static_cast<std::size_t>(model.OpenSlots), 0.0);
    auto pass = [&walking](double seconds) {
        for (double& w : walking) w = std::max(0.0, w - seconds);
    };
    for (std::size_t i = 0; i < taps.size(); ++i) {
        if (i > 0) {
            int first = -1;
            for (int k = 0; k < model.OpenSlots && first < 0; ++k)
                if (state.Slots[static_cast<std::size_t>(k)] == 0) first = k;
            ScriptTap& previous = script.Taps.back();
            // Tap parks in the first free slot, so only that slot's walk matters. With 2.8 seconds
            // left there and a release wait of 1.0, the wait becomes 2.8; the larger wait covers
            // both.
            if (first >= 0) previous.WaitAfter = std::max(previous.WaitAfter, walking[static_cast<std::size_t>(first)]);
            pass(previous.WaitAfter);
        }
        Puzzle::Step step;
        ScriptTap tap;
        tap.Car = taps[i];
        tap.ListIndex = listIndex[static_cast<std::size_t>(taps[i])];
        const Puzzle::State before = state;
        state = puzzle.Tap(state, taps[i], &step);
        for (const int c : step.Released) listIndex[static_cast<std::size_t>(c)] = listed++;
        // Six passengers served take 1.5 seconds off the walks begun by earlier taps. This comes
        // before new walks are set below, which therefore start at full length.
        pass(kLineStep * static_cast<double>(state.Head - before.Head));
        if (step.FilledACar) {
            bool parked = false;  // the free slot the tapped car took
            for (int k = 0; k < model.OpenSlots; ++k) {
                const bool took = !parked && before.Slots[static_cast<std::size_t>(k)] == 0;
                // Only the first slot that was free can be the one just taken. If it is free again
                // afterwards, the tapped car filled up at once; other slots that were free before
                // keep their remaining walk.
                parked = parked || took;
                // A car filled in this tap may have filled with its last passenger: the whole walk.
                const bool freed = took || before.Slots[static_cast<std::size_t>(k)] != 0;
                if (state.Slots[static_cast<std::size_t>(k)] == 0 && freed)
                    walking[static_cast<std::size_t>(k)] = layout.BoardingWalkTo(k) + kWalkMargin;
            }
        }
        // The last tap needs no wait, as no tap follows that could aim at the released car.
        if (i + 1 < taps.size() && !step.Released.empty()) tap.WaitAfter = std::max(tap.WaitAfter, kReleaseWait);
        script.Taps.push_back(tap);
    }
    return script;
}
