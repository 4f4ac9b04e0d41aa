/*
 * Keeps pictures by name and makes them only when asked for. A name moves between tables: a
 * finished picture, a maker still to run, a result being drawn by a worker, or an alias of another
 * name. Find settles a name into a finished picture, while Prepare hands makers to worker threads
 * ahead of time and leaves futures for Find to collect. The tables have no lock; the worker code
 * itself touches only its own jobs and their promises.
 */
#include "engine/Render/DrawList2D.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace Engine {

ImageRegistry& ImageRegistry::Shared() {
    static ImageRegistry registry;
    return registry;
}

ImageRegistry::~ImageRegistry() { FinishPrepared(); }

// Clearing the other tables keeps a name in one place. If a worker is still drawing this name, its
// result is dropped, not stored over the new picture.
void ImageRegistry::Set(const std::string& name, std::shared_ptr<Image> image) {
    _makers.erase(name);
    _aliases.erase(name);
    _prepared.erase(name);
    _images[name] = std::move(image);
}

void ImageRegistry::SetMaker(const std::string& name, Maker maker) {
    _images.erase(name);
    _aliases.erase(name);
    _prepared.erase(name);
    _makers[name] = std::move(maker);
}

void ImageRegistry::SetAlias(const std::string& name, const std::string& target) {
    _images.erase(name);
    _makers.erase(name);
    _prepared.erase(name);
    if (name != target) _aliases[name] = target;
}

// A null result is stored too, so later calls return it at once. If a maker throws, the name has
// already left its table and later calls get nullptr.
std::shared_ptr<Image> ImageRegistry::Find(const std::string& name) {
    if (auto it = _images.find(name); it != _images.end()) return it->second;
    if (auto it = _prepared.find(name); it != _prepared.end()) {
        // Drawn on a worker: wait for it if it is not done yet (the worker's error comes out here).
        const std::shared_future<std::shared_ptr<Image>> future = std::move(it->second);
        _prepared.erase(it);
        std::shared_ptr<Image> image = future.get();
        _images[name] = image;
        return image;
    }
    // With a -> b and b -> a, Find(a) removes a, Find(b) removes b, and the inner Find(a) finds
    // nothing: both end as null.
    if (auto it = _aliases.find(name); it != _aliases.end()) {
        const std::string target = it->second;
        _aliases.erase(it);  // an alias of itself, through others, ends here
        std::shared_ptr<Image> image = Find(target);
        _images[name] = image;
        return image;
    }
    auto made = _makers.find(name);
    if (made == _makers.end()) return nullptr;
    // The maker leaves the table before it runs, so a maker that looks up another picture cannot
    // invalidate it, and one that fails is not run again at every frame.
    const Maker maker = std::move(made->second);
    _makers.erase(made);
    std::shared_ptr<Image> image = maker ? maker() : nullptr;
    _images[name] = image;
    return image;
}

void ImageRegistry::Prepare(const std::vector<std::string>& names) {
    struct Job {
        Maker Make;
        std::promise<std::shared_ptr<Image>> Result;
    };
    std::vector<Job> jobs;
    // Taken by value because the alias walk overwrites it; eight hops bound a cycle. A repeated
    // name is skipped, its maker being gone already.
    for (std::string name : names) {
        for (int hops = 0; hops < 8; ++hops) {
            const auto alias = _aliases.find(name);
            if (alias == _aliases.end()) break;
            name = alias->second;
        }
        auto made = _makers.find(name);
        if (made == _makers.end() || !made->second) continue;  // drawn, being drawn, or unknown
        Job job;
        job.Make = std::move(made->second);
        _makers.erase(made);
        _prepared[name] = job.Result.get_future().share();
        jobs.push_back(std::move(job));
    }
    // Destroying a std::async future blocks until its task ends, so only finished ones are dropped
    // here.
    std::erase_if(_workers, [](std::future<void>& w) {
        return w.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    if (jobs.empty()) return;
    // A few threads, each drawing its share in order: the main thread keeps a core of its own.
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    // Five jobs on eight cores give min(5, 7, 3) = 3 threads, with jobs 0 and 3, 1 and 4, and 2.
    const std::size_t threads = std::min<std::size_t>({jobs.size(), cores - 1, 3});
    std::vector<std::vector<Job>> shares(threads);
    for (std::size_t i = 0; i < jobs.size(); ++i) shares[i % threads].push_back(std::move(jobs[i]));
    for (std::vector<Job>& share : shares) {
        _workers.push_back(std::async(std::launch::async, [share = std::move(share)]() mutable {
            for (Job& job : share) {
                try {
                    job.Result.set_value(job.Make());
                } catch (...) {
                    // Caught per job, so one failure does not stop the rest of the share.
                    job.Result.set_exception(std::current_exception());
                }
            }
        }));
    }
}

// Waits without taking results: the pictures stay in _prepared for Find.
void ImageRegistry::FinishPrepared() {
    for (std::future<void>& w : _workers) w.wait();
    _workers.clear();
}

// Runs no maker and waits for no worker, so true can still lead to a null picture from Find.
bool ImageRegistry::Has(const std::string& name) const {
    const std::string* at = &name;
    for (int hops = 0; hops < 8; ++hops) {
        if (_makers.count(*at) || _prepared.count(*at)) return true;
        const auto alias = _aliases.find(*at);
        if (alias == _aliases.end()) break;
        at = &alias->second;
    }
    const auto it = _images.find(*at);
    return it != _images.end() && it->second;
}

std::vector<std::string> ImageRegistry::Names() const {
    std::vector<std::string> names;
    names.reserve(_images.size() + _makers.size() + _aliases.size() + _prepared.size());
    for (const auto& [name, image] : _images)
        if (image) names.push_back(name);
    for (const auto& [name, maker] : _makers) names.push_back(name);
    for (const auto& [name, future] : _prepared) names.push_back(name);
    for (const auto& [name, target] : _aliases) names.push_back(name);
    return names;
}

}  // namespace Engine
