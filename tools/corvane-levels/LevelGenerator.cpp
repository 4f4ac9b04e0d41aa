#include "tools/corvane-levels/LevelGenerator.h"
#include "tools/corvane-levels/Curve.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

#include "engine/Math.h"
#include "engine/Random.h"
#include "tools/corvane-levels/LevelCheck.h"
#include "tools/solver/Replay.h"
#include "tools/solver/Solver.h"

namespace {

// Places and sizes are whole numbers of this many world units: the same text on every machine and
// no contact that hangs on a rounding error.
constexpr float kUnit = 0.05f;
constexpr int kGap = 2;     // between two cars, or a car and a tunnel (0.1)
constexpr int kMargin = 1;  // from the lot's border, whose edge volumes must not touch a car at rest
constexpr int kClear = 1;   // a way out passes a car at least this far off
constexpr int kFar = 400;   // a lane runs this far past the border
constexpr double kDepthWeight = 0.6;

struct Rect {
    int X0 = 0, Z0 = 0, X1 = 0, Z1 = 0;
    Rect Moved(int dx, int dz) const { return {X0 + dx, Z0 + dz, X1 + dx, Z1 + dz}; }
    int Width() const { return X1 - X0; }
    int Depth() const { return Z1 - Z0; }
};

// True when the two come closer than `margin` (a negative margin: overlap by more than that).
bool Near(const Rect& a, const Rect& b, int margin) {
    return a.X0 < b.X1 + margin && b.X0 < a.X1 + margin && a.Z0 < b.Z1 + margin && b.Z0 < a.Z1 + margin;
}

int Down(float v) { return static_cast<int>(std::floor(v / kUnit + 1e-3f)); }
int Up(float v) { return static_cast<int>(std::ceil(v / kUnit - 1e-3f)); }

Rect Covering(const Engine::Geometry::Obb& box) {
    const Engine::Geometry::Aabb b = Engine::Geometry::BoundsOf(box);
    return {Down(b.Min.x), Down(b.Min.z), Up(b.Max.x), Up(b.Max.z)};
}

Rect Covering(const std::vector<BoardLayout::Box>& boxes, const Engine::Vector3& position,
              const Engine::Quaternion& rotation) {
    Rect all{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
    for (const BoardLayout::Box& box : boxes) {
        const Rect r = Covering(box.At(position, rotation));
        all = {std::min(all.X0, r.X0), std::min(all.Z0, r.Z0), std::max(all.X1, r.X1), std::max(all.Z1, r.Z1)};
    }
    return all;
}

// Headings 0, 90, 180, 270 degrees: towards the top edge, the right, the bottom, the left.
constexpr std::array<float, 4> kAngles{0.f, 90.f, 180.f, 270.f};

Rect Lane(const Rect& r, int heading) {
    switch (heading) {
        case 0:
            return {r.X0, r.Z1, r.X1, r.Z1 + kFar};
        case 1:
            return {r.X1, r.Z0, r.X1 + kFar, r.Z1};
        case 2:
            return {r.X0, r.Z0 - kFar, r.X1, r.Z0};
        default:
            return {r.X0 - kFar, r.Z0, r.X0, r.Z1};
    }
}

std::string Text(int units) { return Engine::NumberText::General(static_cast<float>(units) * kUnit); }

int Pick(Engine::Random& rng, const std::vector<double>& weights) {
    const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
    if (total <= 0.0) return 0;
    double x = static_cast<double>(rng.Value()) * total;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (x < weights[i]) return static_cast<int>(i);
        x -= weights[i];
    }
    return static_cast<int>(weights.size()) - 1;
}

// ------------------------------------------------------------------ what one level asks for

struct Params {
    int MinCars = 4, MaxCars = 6;
    double Fill = 0.0;
    int Tunnels = 0;
    int Slots = 4;
    int Colours = 3;
    std::array<double, 3> SizeMix{5.0, 3.0, 1.0};
    double Dig = 0.3;          // chance that the next passenger asks for a car still to come
    double DigDepth = 0.0;     // how strongly deeper digs are preferred (negative: shallower)
    double SameCar = 0.7;      // chance that the next passenger boards the car the last one boarded
    double BlockWeight = 0.2;  // how much a car placed in other cars' way is preferred
    bool SizesGiven = false;   // the size mix was asked for (else it may follow the lot's density)
};

Params ParamsFor(const GenerateOptions& o, Engine::Random& rng) {
    const int d = std::clamp(o.Difficulty, 1, 10);
    Params p;
    p.MinCars = o.MinCars > 0 ? o.MinCars : std::min(2 + 2 * d, 24);
    p.MaxCars = o.MaxCars > 0 ? std::max(o.MaxCars, p.MinCars) : std::min(4 + 2 * d, 26);
    p.Fill = o.Fill;
    p.Tunnels = o.Tunnels;
    p.Slots = o.Slots > 0 ? o.Slots : d <= 6 ? 4 : d <= 8 ? (rng.Value() < 0.5f ? 3 : 4) : 3;
    p.Colours = o.Colours > 0 ? o.Colours : std::min(6, 3 + d / 3);
    if (o.SizeMix[0] + o.SizeMix[1] + o.SizeMix[2] > 0.0) {
        p.SizeMix = o.SizeMix;
        p.SizesGiven = true;
    } else if (p.MaxCars >= 20) {
        p.SizeMix = {10.0, 2.0, d >= 3 ? 0.4 : 0.0};
    } else if (p.MaxCars >= 14) {
        p.SizeMix = {7.0, 3.0, d >= 3 ? 1.0 : 0.0};
    } else {
        p.SizeMix = {5.0, 4.0, d >= 3 ? 1.5 : 0.0};
    }
    p.Dig = 0.1 + 0.05 * d;
    p.DigDepth = (d - 4) / 2.5;
    p.SameCar = 0.9 - 0.06 * d;
    p.BlockWeight = 0.05 * d;
    return p;
}

// ------------------------------------------------------------------ building the lot backwards

struct Shape {
    std::array<Rect, 4> Body;  // by heading, the car's root at the origin
    int Width = 0, Length = 0;
};

struct TunnelPlan {
    int Angle = 0;
    int X = 0, Z = 0;  // the tunnel's place in units
    Rect Body;
    std::array<Rect, 3> Clearance;  // by car size: the box kept clear in front of the mouth
    Rect Mouth;                     // the largest of them
    Rect Strip;                     // the mouth and the lane in front of it to the far border
    int Heading = 0;
    std::vector<CarType> Queue;  // first out first
    int Pending = 0;             // queue places still to add (from the back)
};

struct Placed {
    bool InTunnel = false;
    int Tunnel = -1, QueueIndex = -1;
    CarType Type = CarType::Slot4;
    int X = 0, Z = 0, Heading = 0;
    Rect Body;
};

class LotBuilder {
public:
    LotBuilder(const BoardLayout& layout, const Params& p, Engine::Random& rng) : _layout(layout), _p(p), _rng(rng) {
        _lot = {Up(layout.LotMinX), Up(layout.LotMinZ), Down(layout.LotMaxX), Down(layout.LotMaxZ)};
        for (const CarType t : {CarType::Slot4, CarType::Slot6, CarType::Slot10}) {
            Shape& s = _shapes[static_cast<std::size_t>(t)];
            for (int h = 0; h < 4; ++h)
                s.Body[static_cast<std::size_t>(h)] =
                    Covering(layout.Car(t).Boxes, Engine::Vec3::Zero,
                             Engine::Math::Euler(0.f, kAngles[static_cast<std::size_t>(h)], 0.f));
            s.Width = s.Body[0].Width();
            s.Length = s.Body[0].Depth();
        }
    }

    // Tunnels first, then every car in building order; false when the lot cannot hold the cars asked for.
    bool Build() {
        if (!PlaceTunnels()) return false;
        int queued = 0;
        for (const TunnelPlan& t : _tunnels) queued += static_cast<int>(t.Queue.size());
        // The cars asked for count those waiting in the tunnels.
        const int target = std::max(0, _rng.Range(_p.MinCars, _p.MaxCars + 1) - queued);
        // Past about twenty cars the lot packs only with small cars lying mostly across it, in rows
        // of three beside a column (about twenty-five at most).
        if (target >= 21) {
            _across = 2.0;
            if (!_p.SizesGiven) _p.SizeMix = {12.0, 1.0, 0.0};
        } else if (target >= 19) {
            _across = 0.8;
        }
        // Tunnel cars come early in the building order (late in play), so that their lanes open soon.
        const int steps = target + queued;
        std::vector<int> tunnelAt(static_cast<std::size_t>(steps), -1);
        {
            std::vector<int> tokens;
            for (std::size_t t = 0; t < _tunnels.size(); ++t)
                for (std::size_t j = 0; j < _tunnels[t].Queue.size(); ++j) tokens.push_back(static_cast<int>(t));
            const int window = std::max(queued, (steps * 3) / 5);
            std::vector<int> places(static_cast<std::size_t>(window));
            std::iota(places.begin(), places.end(), 0);
            for (int i = window - 1; i > 0; --i)
                std::swap(places[static_cast<std::size_t>(i)], places[static_cast<std::size_t>(_rng.Range(0, i + 1))]);
            for (std::size_t k = 0; k < tokens.size(); ++k) tunnelAt[static_cast<std::size_t>(places[k])] = tokens[k];
        }
        int lotCars = 0;
        double area = 0.0;
        const double lotArea = static_cast<double>(_lot.Width()) * _lot.Depth();
        for (int step = 0; step < steps; ++step) {
            const int t = tunnelAt[static_cast<std::size_t>(step)];
            if (t >= 0) {
                if (!AddTunnelCar(t)) return false;
                continue;
            }
            if (lotCars >= target) continue;
            if (_p.Fill > 0.0 && area >= _p.Fill * lotArea && lotCars + queued >= _p.MinCars) continue;
            if (!AddLotCar()) continue;  // the lot is full: the rest stay out
            ++lotCars;
            area += static_cast<double>(_placed.back().Body.Width()) * _placed.back().Body.Depth();
        }
        return lotCars + queued >= _p.MinCars;
    }

    // Writes the cars (in building order) and tunnels into the level; returns the building order
    // as car numbers of the model (the lot's cars first, then each tunnel's queue).
    std::vector<int> Write(LevelConfig& level) const {
        level.CarDatas.clear();
        level.TunnelDatas.clear();
        std::vector<int> lotNumber(_placed.size(), -1);
        for (std::size_t i = 0; i < _placed.size(); ++i) {
            const Placed& c = _placed[i];
            if (c.InTunnel) continue;
            lotNumber[i] = static_cast<int>(level.CarDatas.size());
            level.CarDatas.push_back(
                CarData{c.Type, ColorType::Red, "(" + Text(c.X) + ", 0, " + Text(c.Z) + ")",
                        "(0, " + Engine::NumberText::General(kAngles[static_cast<std::size_t>(c.Heading)]) + ", 0)"});
        }
        std::vector<int> firstOfTunnel;
        int next = static_cast<int>(level.CarDatas.size());
        for (const TunnelPlan& t : _tunnels) {
            TunnelData data;
            for (const CarType type : t.Queue) data.TunnelCars.push_back({type, ColorType::Red});
            data.Position = "(" + Text(t.X) + ", 0, " + Text(t.Z) + ")";
            data.Rotation = "(0, " + Engine::NumberText::General(static_cast<float>(t.Angle)) + ", 0)";
            level.TunnelDatas.push_back(std::move(data));
            firstOfTunnel.push_back(next);
            next += static_cast<int>(t.Queue.size());
        }
        std::vector<int> order;
        for (std::size_t i = 0; i < _placed.size(); ++i) {
            const Placed& c = _placed[i];
            order.push_back(c.InTunnel ? firstOfTunnel[static_cast<std::size_t>(c.Tunnel)] + c.QueueIndex
                                       : lotNumber[i]);
        }
        return order;
    }

private:
    const Shape& ShapeOf(CarType t) const { return _shapes[static_cast<std::size_t>(t)]; }

    CarType DrawSize() { return static_cast<CarType>(Pick(_rng, {_p.SizeMix[0], _p.SizeMix[1], _p.SizeMix[2]})); }

    bool Inside(const Rect& r, int margin) const {
        return r.X0 >= _lot.X0 + margin && r.X1 <= _lot.X1 - margin && r.Z0 >= _lot.Z0 + margin &&
               r.Z1 <= _lot.Z1 - margin;
    }

    bool PlaceTunnels() {
        if (_p.Tunnels <= 0) return true;
        if (!_layout.Tunnel) return false;
        const BoardLayout::TunnelShape& shape = *_layout.Tunnel;
        for (int n = 0; n < _p.Tunnels; ++n) {
            bool placed = false;
            for (int attempt = 0; attempt < 60 && !placed; ++attempt) {
                TunnelPlan t;
                // Bottom facing up, left facing right, right facing left, top facing down.
                static constexpr std::array<int, 4> kSideAngles{0, 90, 270, 180};
                const int side = Pick(_rng, {3.0, 2.0, 2.0, 1.0});
                t.Angle = kSideAngles[static_cast<std::size_t>(side)];
                t.Heading = t.Angle / 90;
                const Engine::Quaternion rotation = Engine::Math::Euler(0.f, static_cast<float>(t.Angle), 0.f);
                const Rect body = Covering(shape.Boxes, Engine::Vec3::Zero, rotation);
                // Flush with its side of the border, anywhere along it.
                const int alongMin = (t.Heading % 2 == 0) ? _lot.X0 + kMargin - body.X0 : _lot.Z0 + kMargin - body.Z0;
                const int alongMax = (t.Heading % 2 == 0) ? _lot.X1 - kMargin - body.X1 : _lot.Z1 - kMargin - body.Z1;
                if (alongMax < alongMin) return false;
                const int along = alongMin + _rng.Range(0, (alongMax - alongMin) / 5 + 1) * 5;
                switch (t.Heading) {
                    case 0:
                        t.X = along, t.Z = _lot.Z0 + kMargin - body.Z0;
                        break;
                    case 1:
                        t.Z = along, t.X = _lot.X0 + kMargin - body.X0;
                        break;
                    case 2:
                        t.X = along, t.Z = _lot.Z1 - kMargin - body.Z1;
                        break;
                    default:
                        t.Z = along, t.X = _lot.X1 - kMargin - body.X1;
                        break;
                }
                t.Body = body.Moved(t.X, t.Z);
                const Engine::Vector3 position{static_cast<float>(t.X) * kUnit, 0.f, static_cast<float>(t.Z) * kUnit};
                const Engine::Vector3 mouth = position + rotation * (Engine::Vec3::One * shape.MouthPosition);
                const Engine::Quaternion mouthRotation = rotation * shape.MouthRotation;
                const Engine::Vector3 forward = rotation * Engine::Vec3::Forward;
                for (const CarType type : {CarType::Slot4, CarType::Slot6, CarType::Slot10}) {
                    const Engine::Vector3 size = _layout.Car(type).Size;
                    Engine::Geometry::Obb clearance;
                    clearance.Center = {mouth.x + forward.x * size.z * 0.5f, mouth.y + size.y * 0.5f,
                                        mouth.z + forward.z * size.z * 0.5f};
                    clearance.Rotation = mouthRotation;
                    clearance.HalfExtents = size * 0.5f;
                    t.Clearance[static_cast<std::size_t>(type)] = Covering(clearance);
                }
                // Long queues where many cars are asked for (the lot alone holds about twenty), yet
                // most cars stand in the lot.
                const int longest = std::clamp(_p.MaxCars / (2 * _p.Tunnels), 2, _p.MinCars >= 18 ? 6 : 4);
                const int count = _rng.Range(std::min(3, longest), longest + 1);
                CarType largest = CarType::Slot4;
                for (int j = 0; j < count; ++j) {
                    CarType type = DrawSize();
                    t.Queue.push_back(type);
                    if (ShapeOf(type).Length > ShapeOf(largest).Length) largest = type;
                }
                t.Pending = count;
                t.Mouth = t.Clearance[static_cast<std::size_t>(largest)];
                const Rect lane = Lane(t.Mouth, t.Heading);
                t.Strip = {std::min(t.Mouth.X0, lane.X0), std::min(t.Mouth.Z0, lane.Z0), std::max(t.Mouth.X1, lane.X1),
                           std::max(t.Mouth.Z1, lane.Z1)};
                if (!Inside(t.Body, 0) || !Inside(t.Mouth, 0)) continue;
                bool ok = true;
                for (const TunnelPlan& o : _tunnels) {
                    ok = ok && !Near(t.Body, o.Body, kGap) && !Near(t.Mouth, o.Mouth, kGap) &&
                         !Near(t.Body, o.Mouth, kGap) && !Near(t.Mouth, o.Body, kGap) && !Near(lane, o.Body, kClear) &&
                         !Near(lane, o.Mouth, kClear) && !Near(Lane(o.Mouth, o.Heading), t.Body, kClear) &&
                         !Near(Lane(o.Mouth, o.Heading), t.Mouth, kClear);
                }
                if (!ok) continue;
                _tunnels.push_back(std::move(t));
                placed = true;
            }
            if (!placed) return false;
        }
        return true;
    }

    // The next car from the back of tunnel `t`: its place and way out must be clear of the cars of the
    // lot added so far (the tunnel's lane has been kept free for it).
    bool AddTunnelCar(int t) {
        TunnelPlan& tunnel = _tunnels[static_cast<std::size_t>(t)];
        if (tunnel.Pending <= 0) return true;
        const int j = --tunnel.Pending;
        const CarType type = tunnel.Queue[static_cast<std::size_t>(j)];
        const Rect place = tunnel.Clearance[static_cast<std::size_t>(type)];
        const Rect lane = Lane(place, tunnel.Heading);
        for (const Placed& c : _placed)
            if (!c.InTunnel && (Near(c.Body, place, kClear) || Near(c.Body, lane, kClear))) return false;
        Placed p;
        p.InTunnel = true;
        p.Tunnel = t;
        p.QueueIndex = j;
        p.Type = type;
        p.Body = place;
        p.Heading = tunnel.Heading;
        _placed.push_back(p);
        return true;
    }

    // Whether a car of the lot standing at `body` may drive out along `lane` whenever its turn comes.
    bool WayOutClear(const Rect& body, const Rect& lane) const {
        for (const Placed& c : _placed)
            if (!c.InTunnel && Near(c.Body, lane, kClear)) return false;
        for (const TunnelPlan& t : _tunnels) {
            if (Near(t.Body, lane, kClear)) return false;
            // A car may cross a mouth only while it stands in it itself: the tunnel lets nothing out
            // before it has gone.
            if (Near(t.Mouth, lane, kClear)) {
                CarType smallest = t.Queue.front();
                for (const CarType q : t.Queue)
                    if (ShapeOf(q).Length * ShapeOf(q).Width < ShapeOf(smallest).Length * ShapeOf(smallest).Width)
                        smallest = q;
                if (!Near(body, t.Clearance[static_cast<std::size_t>(smallest)], -kClear)) return false;
            }
        }
        return true;
    }

    bool Fits(const Rect& body) const {
        if (!Inside(body, kMargin)) return false;
        for (const Placed& c : _placed)
            if (!c.InTunnel && Near(c.Body, body, kGap)) return false;
        for (const TunnelPlan& t : _tunnels) {
            if (Near(t.Body, body, kGap)) return false;
            // A tunnel still to be filled keeps its mouth and lane free.
            if (t.Pending > 0 && Near(t.Strip, body, kClear)) return false;
        }
        return true;
    }

    // How snugly a car at `r` sits: the share of its outline that touches a neighbour or the border.
    double Snugness(const Rect& r) const {
        int contact = 0;
        auto against = [&](const Rect& o) {
            const int dx = std::max(o.X0 - r.X1, r.X0 - o.X1);
            const int dz = std::max(o.Z0 - r.Z1, r.Z0 - o.Z1);
            const int ox = std::min(r.X1, o.X1) - std::max(r.X0, o.X0);
            const int oz = std::min(r.Z1, o.Z1) - std::max(r.Z0, o.Z0);
            if (dx >= 0 && dx <= kGap + 1 && oz > 0) contact += oz;
            if (dz >= 0 && dz <= kGap + 1 && ox > 0) contact += ox;
        };
        for (const Placed& c : _placed)
            if (!c.InTunnel) against(c.Body);
        for (const TunnelPlan& t : _tunnels) against(t.Body);
        if (r.X0 - _lot.X0 <= kMargin + 1) contact += r.Depth();
        if (_lot.X1 - r.X1 <= kMargin + 1) contact += r.Depth();
        if (r.Z0 - _lot.Z0 <= kMargin + 1) contact += r.Width();
        if (_lot.Z1 - r.Z1 <= kMargin + 1) contact += r.Width();
        return static_cast<double>(contact) / (2.0 * (r.Width() + r.Depth()));
    }

    // How many cars added so far would have this car in their way.
    int InTheWayOf(const Rect& r) const {
        int n = 0;
        for (const Placed& c : _placed)
            if (Near(Lane(c.Body, c.Heading), r, 0)) ++n;
        return n;
    }

    bool AddLotCar() {
        CarType type = DrawSize();
        for (int tries = 0; tries < 3; ++tries) {
            if (TryAdd(type)) return true;
            // Nothing of that size fits any more: a smaller car may.
            if (type == CarType::Slot4) return false;
            type = static_cast<CarType>(static_cast<int>(type) - 1);
        }
        return false;
    }

    bool TryAdd(CarType type) {
        const Shape& shape = ShapeOf(type);
        std::array<double, 4> headingBias{};
        for (double& b : headingBias) b = 0.15 * _rng.Value();
        headingBias[1] += _across;
        headingBias[3] += _across;
        double bestScore = -1.0;
        Placed best;
        for (int h = 0; h < 4; ++h) {
            const Rect rel = shape.Body[static_cast<std::size_t>(h)];
            // Candidate corners: against the border or against a neighbour, on both axes.
            std::vector<int> xs{_lot.X0 + kMargin, _lot.X1 - kMargin - rel.Width()};
            std::vector<int> zs{_lot.Z0 + kMargin, _lot.Z1 - kMargin - rel.Depth()};
            auto addAround = [&](const Rect& o) {
                xs.push_back(o.X1 + kGap);
                xs.push_back(o.X0 - kGap - rel.Width());
                zs.push_back(o.Z1 + kGap);
                zs.push_back(o.Z0 - kGap - rel.Depth());
            };
            for (const Placed& c : _placed)
                if (!c.InTunnel) addAround(c.Body);
            for (const TunnelPlan& t : _tunnels) addAround(t.Body);
            std::sort(xs.begin(), xs.end());
            xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
            std::sort(zs.begin(), zs.end());
            zs.erase(std::unique(zs.begin(), zs.end()), zs.end());
            for (const int x0 : xs)
                for (const int z0 : zs) {
                    const Rect body{x0, z0, x0 + rel.Width(), z0 + rel.Depth()};
                    if (!Fits(body)) continue;
                    const Rect lane = Lane(body, h);
                    if (!WayOutClear(body, lane)) continue;
                    // Deep places first: a car far from the edge it leaves by leaves late, and the cars
                    // that come after it fill its lane.
                    const double depth = h == 0   ? static_cast<double>(_lot.Z1 - body.Z1) / _lot.Depth()
                                         : h == 2 ? static_cast<double>(body.Z0 - _lot.Z0) / _lot.Depth()
                                         : h == 1 ? static_cast<double>(_lot.X1 - body.X1) / _lot.Width()
                                                  : static_cast<double>(body.X0 - _lot.X0) / _lot.Width();
                    const double score = Snugness(body) + kDepthWeight * depth + _p.BlockWeight * InTheWayOf(body) +
                                         headingBias[static_cast<std::size_t>(h)] + 0.1 * _rng.Value();
                    if (score <= bestScore) continue;
                    bestScore = score;
                    best.Type = type;
                    best.Heading = h;
                    best.Body = body;
                    best.X = x0 - rel.X0;
                    best.Z = z0 - rel.Z0;
                }
        }
        if (bestScore < 0.0) return false;
        _placed.push_back(best);
        return true;
    }

    const BoardLayout& _layout;
    Params _p;
    Engine::Random& _rng;
    double _across = 0.0;  // preference for cars lying across the lot (facing left or right)
    Rect _lot;
    std::array<Shape, 3> _shapes;
    std::vector<TunnelPlan> _tunnels;
    std::vector<Placed> _placed;  // building order
};

// ------------------------------------------------------------------ colours and the line

// Colours the cars and writes the line by playing `order` (the intended win) with the level's open
// slots, exactly by the board's rules: a passenger boards the first parked car of its colour in slot
// order; a passenger whose colour is not parked waits at the head while the player taps the next
// cars of the order into the free slots until one of its colour parks.
void WriteLine(LevelConfig& level, const BoardModel& model, const std::vector<int>& order, const Params& p,
               Engine::Random& rng) {
    std::vector<ColorType> all;
    for (int i = 0; i < ColorTypeCount; ++i) all.push_back(static_cast<ColorType>(i));
    for (int i = ColorTypeCount - 1; i > 0; --i)
        std::swap(all[static_cast<std::size_t>(i)], all[static_cast<std::size_t>(rng.Range(0, i + 1))]);
    const int colours = std::clamp(p.Colours, 1, static_cast<int>(model.Cars.size()));
    const std::vector<ColorType> palette(all.begin(), all.begin() + colours);

    // Every colour on some car; neighbours in the order mostly differ, so a dig asks for a choice.
    std::vector<ColorType> colour(model.Cars.size());
    std::vector<int> firstUse(static_cast<std::size_t>(colours));
    std::iota(firstUse.begin(), firstUse.end(), 0);
    std::vector<std::size_t> places(order.size());
    std::iota(places.begin(), places.end(), 0);
    for (std::size_t i = places.size() - 1; i > 0; --i)
        std::swap(places[i], places[static_cast<std::size_t>(rng.Range(0, static_cast<int>(i) + 1))]);
    std::vector<int> drawn(order.size(), -1);
    for (std::size_t k = 0; k < places.size() && k < firstUse.size(); ++k) drawn[places[k]] = firstUse[k];
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (drawn[i] < 0) {
            int c = rng.Range(0, colours);
            if (colours > 1 && i > 0 && c == drawn[i - 1] && rng.Value() < 0.7f)
                c = (c + 1 + rng.Range(0, colours - 1)) % colours;
            drawn[i] = c;
        }
        colour[static_cast<std::size_t>(order[i])] = palette[static_cast<std::size_t>(drawn[i])];
    }

    struct Slot {
        int Car = -1;
        int Free = 0;
    };
    std::vector<Slot> slots(static_cast<std::size_t>(p.Slots));
    std::size_t next = 0;
    int lastCar = -1;
    level.CustomerOrder.clear();
    auto colourOf = [&](int car) { return colour[static_cast<std::size_t>(car)]; };
    auto seat = [&](ColorType c) {
        for (Slot& s : slots)
            if (s.Car >= 0 && colourOf(s.Car) == c) {
                lastCar = s.Car;
                if (--s.Free == 0) s.Car = -1;
                break;
            }
        level.CustomerOrder.push_back(static_cast<std::int32_t>(c));
    };
    while (true) {
        int free = 0;
        std::vector<ColorType> parked;
        for (const Slot& s : slots) {
            if (s.Car < 0) {
                ++free;
            } else if (std::find(parked.begin(), parked.end(), colourOf(s.Car)) == parked.end()) {
                parked.push_back(colourOf(s.Car));
            }
        }
        // Digs: a colour not parked, reached by tapping the next `taps` cars of the order.
        std::vector<std::pair<ColorType, int>> digs;
        std::vector<ColorType> passed;
        for (std::size_t j = next; j < order.size() && static_cast<int>(j - next) < free; ++j) {
            const ColorType c = colourOf(order[j]);
            if (std::find(parked.begin(), parked.end(), c) == parked.end() &&
                std::find(passed.begin(), passed.end(), c) == passed.end())
                digs.emplace_back(c, static_cast<int>(j - next) + 1);
            passed.push_back(c);
        }
        if (parked.empty() && digs.empty()) break;
        if (!digs.empty() && (parked.empty() || rng.Value() < p.Dig)) {
            std::vector<double> weights;
            for (const auto& [c, taps] : digs) weights.push_back(std::pow(static_cast<double>(taps), p.DigDepth));
            const auto [c, taps] = digs[static_cast<std::size_t>(Pick(rng, weights))];
            for (int k = 0; k < taps; ++k) {
                const int car = order[next++];
                for (Slot& s : slots)
                    if (s.Car < 0) {
                        s.Car = car;
                        s.Free = model.Cars[static_cast<std::size_t>(car)].Seats;
                        break;
                    }
            }
            seat(c);
            continue;
        }
        ColorType c = parked[static_cast<std::size_t>(rng.Range(0, static_cast<int>(parked.size())))];
        if (lastCar >= 0 && rng.Value() < p.SameCar)
            for (const Slot& s : slots)
                if (s.Car == lastCar) c = colourOf(lastCar);
        seat(c);
    }

    for (std::size_t c = 0; c < model.Cars.size(); ++c) {
        const BoardModel::Car& car = model.Cars[c];
        if (car.LotIndex >= 0)
            level.CarDatas[static_cast<std::size_t>(car.LotIndex)].ColorType = colour[c];
        else
            level.TunnelDatas[static_cast<std::size_t>(car.Tunnel)]
                .TunnelCars[static_cast<std::size_t>(car.QueueIndex)]
                .ColorType = colour[c];
    }
    level.ColorMapping.Clear();
    level.CustomerColorCounting.Clear();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        level.ColorMapping.Add(palette[i], static_cast<std::int32_t>(i));
        level.CustomerColorCounting.Add(
            palette[i], static_cast<std::int32_t>(std::count(level.CustomerOrder.begin(), level.CustomerOrder.end(),
                                                             static_cast<std::int32_t>(palette[i]))));
    }
}

// Plays `order` on the model: at every rest the next car of the order is tapped. The taps when it wins.
std::optional<std::vector<int>> PlayIntended(const Puzzle& puzzle, const std::vector<int>& order) {
    Puzzle::State state = puzzle.Start();
    std::vector<int> moves;
    std::size_t next = 0;
    while (puzzle.StatusOf(state) == Puzzle::Status::Playing && next < order.size()) {
        puzzle.Moves(state, moves);
        if (std::find(moves.begin(), moves.end(), order[next]) == moves.end()) return std::nullopt;
        state = puzzle.Tap(state, order[next++]);
    }
    if (puzzle.StatusOf(state) != Puzzle::Status::Won) return std::nullopt;
    return std::vector<int>(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(next));
}

struct Candidate {
    std::shared_ptr<LevelConfig> Level;
    DifficultyMeasure Measure;
    std::vector<int> PlayOrder;
    std::vector<int> SolverTaps;
    double Distance = 0.0;
};

}  // namespace

std::string GenerateStats::Text() const {
    return "lot too full " + std::to_string(Crowded) + ", refused by the checks " + std::to_string(Refused) +
           ", intended win lost " + std::to_string(NotIntended) + ", not proven by the solver " +
           std::to_string(Unproven) + ", not confirmed by the game " + std::to_string(GameRefused);
}

std::vector<GeneratedLevel> GenerateLevels(const GenerateOptions& options, const GameConfig& config,
                                           const BoardLayout& layout, std::string* error,
                                           const GenerateProgress& progress) {
    std::vector<GeneratedLevel> out;
    const int d = std::clamp(options.Difficulty, 1, 10);
    for (int i = 0; i < options.Count; ++i) {
        auto [lo, hi] = ScoreBand(options.Difficulty);
        double target = (lo + hi) / 2.0;
        if (options.OnCurve) {
            // Near the curve's target, within its band.
            const Curve::Band band = Curve::For(options.FirstNumber + i);
            target = band.Target;
            lo = std::max(band.Low, target - 0.5);
            hi = std::min(band.High, target + 0.5);
            if (lo > hi) lo = hi = band.Hard ? band.Low : band.High;
        }
        Engine::Random rng(options.Seed * 0x9E3779B97F4A7C15ull +
                           static_cast<std::uint64_t>(i) * 0xBF58476D1CE4E5B9ull + 1);
        GenerateStats stats;
        std::vector<Candidate> candidates;
        int attempts = 0;
        for (int attempt = 0; attempt < options.Attempts; ++attempt) {
            ++attempts;
            const Params p = ParamsFor(options, rng);
            LotBuilder builder(layout, p, rng);
            if (!builder.Build()) {
                ++stats.Crowded;
                continue;
            }
            auto level = std::make_shared<LevelConfig>();
            level->Level = options.FirstNumber + i;
            level->UnlockedParkingSlot = p.Slots;
            level->BackgoundType =
                static_cast<InGameBackgoundType>(options.Background >= 0 ? options.Background % 3 : level->Level % 3);
            level->Difficulty = d >= 8   ? LevelDifficulty::Hard
                                : d >= 5 ? LevelDifficulty::Medium
                                         : LevelDifficulty::Easy;
            level->GoldReward = d >= 8 ? 200.f : d >= 5 ? 150.f : 100.f;
            level->GoldRevive = d >= 8 ? 150.f : 100.f;
            level->ItemRewards = options.ItemRewards;
            std::vector<int> order = builder.Write(*level);
            std::reverse(order.begin(), order.end());
            level->CustomerOrder = {0};  // the model wants a line; written below
            BoardModel model;
            try {
                model = BoardModel::Build(*level, layout);
            } catch (const std::exception&) {
                ++stats.Refused;
                continue;
            }
            WriteLine(*level, model, order, p, rng);
            LevelCheckOptions checks;
            checks.Winnable = false;
            if (!CheckLevel(*level, config, layout, "", checks).Problems.empty()) {
                ++stats.Refused;
                continue;
            }
            model = BoardModel::Build(*level, layout);
            const Puzzle puzzle(model);
            const auto intended = PlayIntended(puzzle, order);
            if (!intended) {
                ++stats.NotIntended;
                continue;
            }
            Solver solver(puzzle);
            const SolveResult proof = solver.Solve(puzzle.Start(), {options.ProofStates, 0.0});
            if (proof.Result != SolveResult::Outcome::Win) {
                ++stats.Unproven;
                continue;
            }
            Candidate c;
            c.Level = level;
            // The level's own figures: the same seed as `validate` uses.
            c.Measure = MeasureDifficulty(model);
            c.PlayOrder = *intended;
            c.SolverTaps = proof.Taps;
            c.Distance = c.Measure.Score < lo   ? lo - c.Measure.Score
                         : c.Measure.Score > hi ? c.Measure.Score - hi
                                                : 0.0;
            if (options.OnCurve) {
                if (Curve::Unfair(c.Measure)) c.Distance += 5.0;
                level->Difficulty = Curve::MarkerFor(c.Measure.Score, level->Difficulty);
            }
            candidates.push_back(std::move(c));
            if (candidates.back().Distance == 0.0) break;
        }
        // The nearest to the band first; of those in it, the nearest to its middle.
        std::stable_sort(candidates.begin(), candidates.end(), [target = target](const Candidate& a, const Candidate& b) {
            if (a.Distance != b.Distance) return a.Distance < b.Distance;
            return std::abs(a.Measure.Score - target) < std::abs(b.Measure.Score - target);
        });
        std::optional<GeneratedLevel> chosen;
        for (const Candidate& c : candidates) {
            const BoardModel model = BoardModel::Build(*c.Level, layout);
            const Puzzle puzzle(model);
            GeneratedLevel g;
            g.Level = c.Level;
            g.Measure = c.Measure;
            g.Script = MakeScript(puzzle, c.SolverTaps, layout).Text();
            g.PlayOrder = c.PlayOrder;
            g.PlayScript = MakeScript(puzzle, c.PlayOrder, layout).Text();
            g.Attempts = attempts;
            if (options.Replay && !Replay(*c.Level, g.Script).Won) {
                ++stats.GameRefused;
                continue;
            }
            chosen = std::move(g);
            break;
        }
        if (!chosen) {
            if (error)
                *error = "no proven level found in " + std::to_string(options.Attempts) + " attempts for level " +
                         std::to_string(options.FirstNumber + i) + " (" + stats.Text() + ")";
            return {};
        }
        out.push_back(std::move(*chosen));
        if (progress) progress(i, options.Count, out.back());
    }
    return out;
}
