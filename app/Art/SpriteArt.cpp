#include "app/Art/SpriteArt.h"

#include "app/Art/ArtParts.h"
#include "engine/Resources.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

namespace Art {

std::string PassengerSpriteName(ColorType color, CustomerState state, CustomerFacingDirection facing) {
    return "Customer_" + ColorTypeName(color) + "_" + CustomerStateName(state) + "_" +
           CustomerFacingDirectionName(facing);
}

std::string SymbolName(ColorType color) { return "symbol_" + ColorTypeName(color); }

namespace {

using PassengerKey = std::tuple<int, int, int>;  // colour, state, facing

// The names the passenger config gives each picture. A damaged or missing file only loses its custom names:
// the default names are registered regardless.
std::multimap<PassengerKey, std::string> ConfiguredPassengerNames() {
    std::multimap<PassengerKey, std::string> names;
    const auto json = Engine::Resources::ReadJson("CustomerConfig");
    if (!json || !json->is_object()) return names;
    const auto datas = json->find("CustomerSpriteDatas");
    if (datas == json->end() || !datas->is_array()) return names;
    for (const auto& data : *datas) {
        const auto states = data.find("StateSpriteDatas");
        if (!data.contains("ColorType") || !data["ColorType"].is_number_integer() || states == data.end() ||
            !states->is_array())
            continue;
        const int color = data["ColorType"].get<int>();
        for (const auto& entry : *states) {
            if (!entry.contains("Key") || !entry["Key"].is_number_integer() || !entry.contains("Value")) continue;
            const auto& value = entry["Value"];
            if (!value.is_object()) continue;
            const auto facings = value.find("FacingDirectionDatas");
            if (facings == value.end() || !facings->is_array()) continue;
            for (const auto& f : *facings) {
                if (!f.contains("FacingDirection") || !f["FacingDirection"].is_number_integer() ||
                    !f.contains("Sprite") || !f["Sprite"].is_string())
                    continue;
                names.emplace(PassengerKey{color, entry["Key"].get<int>(), f["FacingDirection"].get<int>()},
                              f["Sprite"].get<std::string>());
            }
        }
    }
    return names;
}

// Runs every task, spread over a few threads; each task writes only its own results, so the order of
// registration below, and with it the outcome, does not depend on the scheduling. The first exception a
// task throws (out of memory) is rethrown here once every thread has stopped.
void RunAll(const std::vector<std::function<void()>>& tasks) {
    const unsigned hardware = std::thread::hardware_concurrency();
    const std::size_t workers = std::min<std::size_t>(tasks.size(), std::clamp(hardware, 1u, 8u));
    std::atomic<std::size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    auto work = [&] {
        for (std::size_t i = next++; i < tasks.size(); i = next++) {
            try {
                tasks[i]();
            } catch (...) {
                const std::lock_guard<std::mutex> hold(failureLock);
                if (!failure) failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> threads;
    try {
        for (std::size_t i = 1; i < workers; ++i) threads.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones running and this one share the work.
    }
    work();
    for (std::thread& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

namespace {

// Every picture except the passengers, biggest first (so no long task starts last when they are drawn
// in parallel).
std::vector<Parts::Picture> FixedPictures() {
    std::vector<Parts::Picture> pictures;
    for (auto family : {Parts::Grounds, Parts::Icons, Parts::Collection, Parts::Interface, Parts::Symbols})
        for (auto& picture : family()) pictures.push_back(std::move(picture));
    return pictures;
}

// Fixed pictures: a renderer that keeps them on the GPU may drop their pixels.
std::shared_ptr<Engine::Image> Fixed(std::shared_ptr<Engine::Image> image) {
    if (image) image->Releasable = true;
    return image;
}

// One passenger picture on its own: the same shapes, symbol and paint as MakeAll draws them with, so a
// picture drawn on demand is the picture drawn with all the others.
std::shared_ptr<Engine::Image> MakePassenger(ColorType color, Color body, CustomerState state,
                                             CustomerFacingDirection facing) {
    const Canvas symbol = Parts::PassengerSymbol(color, Parts::PassengerSymbolSize(state));
    return Fixed(Parts::PaintPassenger(Parts::PassengerShapes(state, facing), symbol, body, state, facing).ToImage());
}

// The names the config gives passengers, when they differ from the default ones, as pictures that are
// the default one.
void RegisterConfiguredNames(Engine::ImageRegistry& registry) {
    for (const auto& [key, name] : ConfiguredPassengerNames()) {
        const auto [color, state, facing] = key;
        if (color < 0 || color >= ColorTypeCount || state < 0 || state > 2 || facing < 0 || facing > 3) continue;
        const std::string standard =
            PassengerSpriteName(static_cast<ColorType>(color), static_cast<CustomerState>(state),
                                static_cast<CustomerFacingDirection>(facing));
        if (name != standard) registry.SetAlias(name, standard);
    }
}

}  // namespace

void RegisterAll(Engine::ImageRegistry& registry) {
    for (Parts::Picture& picture : FixedPictures())
        registry.SetMaker(picture.Name, [make = std::move(picture.Make)] { return Fixed(make()); });
    for (int color = 0; color < ColorTypeCount; ++color) {
        // The paint is read now, as MakeAll reads it, not whenever the picture is first shown.
        const auto c = static_cast<ColorType>(color);
        const Color body = Parts::BodyColor(c);
        for (int state = 0; state < 3; ++state)
            for (int facing = 0; facing < 4; ++facing) {
                const auto s = static_cast<CustomerState>(state);
                const auto f = static_cast<CustomerFacingDirection>(facing);
                registry.SetMaker(PassengerSpriteName(c, s, f), [c, body, s, f] { return MakePassenger(c, body, s, f); });
            }
    }
    RegisterConfiguredNames(registry);
}

void MakeAll(Engine::ImageRegistry& registry) {
    using Named = std::pair<std::string, std::shared_ptr<Engine::Image>>;
    std::vector<std::vector<Named>> results;
    std::vector<std::function<void()>> tasks;

    // Passengers: one task per state and facing draws the shapes once and paints them in all ten colours.
    std::array<Color, ColorTypeCount> bodies{};
    for (int color = 0; color < ColorTypeCount; ++color)
        bodies[static_cast<std::size_t>(color)] = Parts::BodyColor(static_cast<ColorType>(color));
    std::vector<Canvas> symbols;  // by state, then colour
    for (int state = 0; state < 3; ++state)
        for (int color = 0; color < ColorTypeCount; ++color)
            symbols.push_back(Parts::PassengerSymbol(static_cast<ColorType>(color),
                                                     Parts::PassengerSymbolSize(static_cast<CustomerState>(state))));
    constexpr std::size_t poses = 12;
    std::vector<Parts::Picture> pictures = FixedPictures();
    results.resize(poses + pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        tasks.push_back(
            [i, &pictures, &results] { results[poses + i].emplace_back(pictures[i].Name, Fixed(pictures[i].Make())); });
    }
    for (std::size_t pose = 0; pose < poses; ++pose) {
        tasks.push_back([pose, &bodies, &symbols, &results] {
            const auto state = static_cast<CustomerState>(pose / 4);
            const auto facing = static_cast<CustomerFacingDirection>(pose % 4);
            const auto shapes = Parts::PassengerShapes(state, facing);
            for (std::size_t color = 0; color < ColorTypeCount; ++color) {
                const Canvas& symbol = symbols[pose / 4 * ColorTypeCount + color];
                results[pose].emplace_back(
                    PassengerSpriteName(static_cast<ColorType>(color), state, facing),
                    Fixed(Parts::PaintPassenger(shapes, symbol, bodies[color], state, facing).ToImage()));
            }
        });
    }

    RunAll(tasks);

    for (auto& named : results)
        for (auto& [name, image] : named) registry.Set(name, std::move(image));
    RegisterConfiguredNames(registry);
}

}  // namespace Art
