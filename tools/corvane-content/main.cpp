// corvane-content: the content build and the checks a script or test runs against a server.
//   corvane-content build DIR --out OUT
//   corvane-content precheck|download|verify LABEL --services URL --data-dir DIR [--content-url URL]
// precheck prints "download needed: N bytes" or "up to date"; download exits 0 only when every bundle
// of the label is cached and matches its SHA-256; verify exits 0 only when every cached bundle of
// the label is cached and matches, naming each one that is missing or does not match. The content comes from URL/content (the
// backend) or from --content-url (any static server of a content build's folder). On a terminal,
// downloads draw a progress bar. Exit codes: 0 done, 1 failed, 2 bad usage.
#include "assets/ContentBuild.h"

#include "assets/Addressables.h"
#include "engine/Async/MainThreadQueue.h"
#include "engine/Log.h"
#include "engine/World.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace Morrow::Addressables;

// One text for two uses: --help prints it to stdout and exits 0, while Usage() puts it on stderr
// after the reason.
const char* kUsage =
    "usage: corvane-content build DIR --out OUT\n"
    "       corvane-content precheck|download|verify LABEL --services URL --data-dir DIR [--content-url URL]\n"
    "  build        packs the assets DIR/content.json lists into OUT/<sha256> bundles and OUT/catalog.json\n"
    "  precheck     prints \"download needed: N bytes\" or \"up to date\"\n"
    "  download     downloads the label into DIR/content; exit 0 only when every bundle is cached and matches\n"
    "  verify       checks the cached bundles of the label against their SHA-256, naming each that does not match\n"
    "  --services URL     the service backend; its content is at URL/content\n"
    "  --content-url URL  the content folder on any static server instead\n"
    "  --data-dir DIR     the game's data folder (the cache is DIR/content)\n";

// Returns the exit code for bad usage, so that main can report and leave in one statement.
int Usage(const std::string& why) {
    std::fprintf(stderr, "corvane-content: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// Redraws one line in place: the carriage return goes back to its start and the padded width
// covers the previous bar. A progress of 0.5 draws 15 of the 30 marks and prints 50%. Nothing is
// written when stderr is not a terminal, which keeps redirected logs free of bars. MB here means a
// million bytes.
void Bar(float progress, std::int64_t done, std::int64_t total) {
    if (!isatty(fileno(stderr))) return;
    const int width = 30;
    const int filled = static_cast<int>(progress * width + 0.5f);
    std::fprintf(stderr, "\r[%-*s] %3d%%  %.2f / %.2f MB", width, std::string(static_cast<size_t>(std::max(0, filled)), '#').c_str(),
                 static_cast<int>(progress * 100.f + 0.5f), static_cast<double>(done) / 1e6, static_cast<double>(total) / 1e6);
    std::fflush(stderr);
}

// Runs frames on the real clock until `done` holds.
template <class F>
void RunUntil(Engine::World& world, F done) {
    // The condition is tested before the first frame, so an operation that is already done costs
    // no wait. There is no time limit: `done` has to become true at some point, on failure as well
    // as on success. The short sleep keeps the loop from spinning, and each step gets the real
    // time since the last one, including time spent in the previous step.
    auto last = std::chrono::steady_clock::now();
    while (!done()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto now = std::chrono::steady_clock::now();
        world.Step(std::chrono::duration<float>(now - last).count());
        last = now;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage("no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::optional<std::string> out, services, dataDir, contentUrl;
    std::string subject;
    for (int i = 2; i < argc; ++i) {
        const std::string flag = argv[i];
        // Takes the next argument by advancing the loop's own index, so the loop does not see the
        // value again as a flag or a label. An empty result means the command line ended.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (flag == "--out" || flag == "--services" || flag == "--data-dir" || flag == "--content-url") {
            auto v = value();
            if (!v) return Usage(flag + " needs a value");
            (flag == "--out" ? out : flag == "--services" ? services : flag == "--data-dir" ? dataDir : contentUrl) = *v;
        } else if (!flag.empty() && flag[0] == '-') {
            return Usage("unknown flag '" + flag + "'");
        } else if (subject.empty()) {
            subject = flag;
        } else {
            return Usage("one " + std::string(command == "build" ? "folder" : "label") + " only");
        }
    }
    // The build needs neither a world nor the addressables settings, so it finishes here, before
    // either is set up.
    if (command == "build") {
        if (subject.empty() || !out) return Usage("build needs DIR and --out OUT");
        std::string error;
        auto catalog = BuildContent(subject, *out, error);
        if (!catalog) {
            std::fprintf(stderr, "corvane-content: %s\n", error.c_str());
            return 1;
        }
        // The total of the sizes in the catalogue's entries, used only for the report.
        std::int64_t bytes = 0;
        for (const auto& e : catalog->Entries) bytes += e.Size;
        std::printf("built %zu assets (%lld bytes) into %s\n", catalog->Entries.size(), static_cast<long long>(bytes), out->c_str());
        return 0;
    }
    // An unknown command is noticed only here, after its arguments were parsed, so a bad flag is
    // reported first.
    if (command != "precheck" && command != "download" && command != "verify") return Usage("unknown command '" + command + "'");
    if (subject.empty()) return Usage(command + " needs a LABEL");
    if (!IsSafeContentName(subject)) return Usage("the label '" + subject + "' is not a name of letters, digits, '.', '_' or '-'");
    if (!dataDir) return Usage(command + " needs --data-dir DIR");
    // verify may run without a server, because it can check the cache against the catalogue kept
    // in the data folder.
    if (!services && !contentUrl && command != "verify") return Usage(command + " needs --services URL or --content-url URL");

    // Keeps engine messages below Warning off stderr, where the progress bar and this tool's own
    // errors go.
    Engine::Log::SetStderrMinLevel(Engine::LogLevel::Warning);
    Engine::World world;
    AddressablesSettings settings;
    settings.DataDir = *dataDir;
    // An explicit content URL wins over the service URL. The service URL may end in a slash or
    // not; either way exactly one slash is put before "content". For verify with neither,
    // ContentUrl keeps its default.
    if (contentUrl) settings.ContentUrl = *contentUrl;
    else if (services) settings.ContentUrl = *services + (services->ends_with('/') ? "content" : "/content");
    Addressables::Configure(settings);

    // The branches below record failure here where they can, so that the clean-up at the end still
    // runs before the exit.
    int rc = 0;
    if (command == "precheck") {
        auto size = Addressables::GetDownloadSizeAsync(subject);
        RunUntil(world, [&] { return size.IsDone(); });
        if (!size.Succeeded()) {
            std::fprintf(stderr, "corvane-content: precheck %s failed: %s\n", subject.c_str(), size.OperationException().c_str());
            rc = 1;
        } else if (size.GetResult() > 0) {
            std::printf("download needed: %lld bytes\n", static_cast<long long>(size.GetResult()));
        } else {
            std::printf("up to date\n");
        }
        // The handle is released last, after its result or its error text has been read.
        size.Release();
    } else if (command == "download") {
        // A cached bundle that no longer matches is fetched again rather than trusted.
        auto locations = Addressables::LoadResourceLocationsAsync(subject);
        RunUntil(world, [&] { return locations.IsDone(); });
        if (locations.Succeeded()) {
            for (const auto& b : locations.GetResult()->Bundles)
                if (Addressables::Cache()->Verify(b.Sha256, b.Size) == ContentCache::Check::Mismatch) {
                    std::fprintf(stderr, "corvane-content: %s does not match its SHA-256; fetching it again\n", b.Sha256.c_str());
                    Addressables::Cache()->Remove(b.Sha256);
                }
        }
        locations.Release();
        // The clock starts after the cached bundles were checked, so the time spent on that does
        // not lower the reported speed.
        const auto start = std::chrono::steady_clock::now();
        auto download = Addressables::DownloadDependenciesAsync(subject);
        // The condition also draws: the bar is refreshed at every poll, and once more on the poll
        // that finds the download finished.
        RunUntil(world, [&] {
            const DownloadStatus d = download.GetDownloadStatus();
            Bar(download.PercentComplete(), d.DownloadedBytes, d.TotalBytes);
            return download.IsDone();
        });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Ends the line the bar kept rewriting, so that the next message starts on its own line.
        // The same terminal test as in Bar() applies.
        if (isatty(fileno(stderr))) std::fputc('\n', stderr);
        if (!download.Succeeded()) {
            std::fprintf(stderr, "corvane-content: download %s failed: %s\n", subject.c_str(), download.OperationException().c_str());
            rc = 1;
        } else {
            // Read from the handle's state before the release below. For example, 5,000,000 bytes
            // in 2 seconds print as 2.5 MB/s; a zero duration prints 0.0 instead of dividing by
            // it.
            const std::int64_t bytes = download.State()->Size;
            std::printf("downloaded %lld bytes in %.3f s (%.1f MB/s)\n", static_cast<long long>(bytes), seconds,
                        seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0.0);
        }
        download.Release();
        // A finished download is not taken as proof: each bundle is checked again in the cache.
        // The loop goes on after a failure so that every bad bundle is named, and the exit code
        // becomes 1 even though the "downloaded" line was already printed.
        if (rc == 0) {
            // Everything the label names must now be cached and match.
            for (const CatalogEntry* e : Addressables::Catalog()->BundlesOf(subject)) {
                if (Addressables::Cache()->Verify(e->Bundle, e->Size) != ContentCache::Check::Good) {
                    std::fprintf(stderr, "corvane-content: %s (%s) is not cached as its SHA-256 says\n", e->Bundle.c_str(), e->Address.c_str());
                    rc = 1;
                }
            }
        }
    } else {
        // verify: against a fresh catalogue when a server is given, else the one kept in the data folder
        if (Addressables::RemoteConfigured()) {
            auto locations = Addressables::LoadResourceLocationsAsync(subject);
            RunUntil(world, [&] { return locations.IsDone(); });
            // A server that cannot be reached is not fatal while a catalogue is available; the
            // check then goes on with that one.
            if (!locations.Succeeded() && !Addressables::Catalog()) {
                std::fprintf(stderr, "corvane-content: verify %s failed: %s\n", subject.c_str(), locations.OperationException().c_str());
                return 1;
            }
            locations.Release();
        }
        const ContentCatalog* catalog = Addressables::Catalog();
        // Happens, for example, without a server when the data folder holds no catalogue yet.
        if (!catalog) {
            std::fprintf(stderr, "corvane-content: verify %s: no catalogue (give --services URL)\n", subject.c_str());
            return 1;
        }
        // A mismatched bundle counts both as cached and as bad, so cached + missing gives the
        // total. With 3 good, 1 mismatched and 1 missing the report says 4 of 5 cached, 1 not
        // cached, 1 not matching, and the exit code is 1.
        int cached = 0, bad = 0, missing = 0, total = 0;
        for (const CatalogEntry* e : catalog->BundlesOf(subject)) {
            ++total;
            switch (Addressables::Cache()->Verify(e->Bundle, e->Size)) {
                case ContentCache::Check::Good: ++cached; break;
                case ContentCache::Check::Missing:
                    ++missing;
                    std::printf("missing: %s (%s)\n", e->Bundle.c_str(), e->Address.c_str());
                    break;
                case ContentCache::Check::Mismatch:
                    ++cached;
                    ++bad;
                    std::printf("mismatch: %s (%s)\n", e->Bundle.c_str(), e->Address.c_str());
                    break;
            }
        }
        std::printf("%d of %d bundles of '%s' cached, %d not cached, %d not matching their SHA-256\n", cached, total,
                    subject.c_str(), missing, bad);
        rc = bad == 0 && missing == 0 ? 0 : 1;
    }
    // Both calls act on state shared by the whole process, and they run while `world` still
    // exists, since it is destroyed only when main returns.
    Addressables::Reset();
    Engine::MainThreadQueue::Shared().Clear();
    return rc;
}
