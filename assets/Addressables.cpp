/*
 * Runs asset loads, label downloads, scene loads and template copies as coroutines over one shared
 * System record. A public call makes an OperationState, starts a coroutine that fills it and
 * returns a handle to the same state. The coroutine asks for the catalogue when it needs one,
 * brings missing bundles into the cache, then completes the state from local content. Finished
 * assets and scenes are counted by their holds and go when the last is released. Reset raises
 * Generation, and work begun earlier compares its own copy so that it does not act on newer state.
 */
#include "assets/Addressables.h"

#include "assets/ContentDownload.h"
#include "assets/ContentObjects.h"
#include "assets/Sha256.h"
#include "engine/Async/SceneLoader.h"
#include "engine/JsonFile.h"
#include "engine/Log.h"
#include "engine/Render/DrawList2D.h"
#include "engine/Resources.h"
#include "engine/Storage.h"
#include "engine/Task.h"
#include "engine/Template.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "platform/HttpTransport.h"

#include <stb/stb_image.h>  // decoder in engine/Render/PngDecode.cpp

#include <cstring>

namespace Morrow::Addressables {
namespace {

// One loaded asset, shared by all holds on the same store key. Templates fill Prefab and Template
// and leave Asset empty; the other kinds fill Asset alone. Refs goes up in Hold and down in
// ReleaseEntry.
struct Entry {
    int Refs = 0;
    std::shared_ptr<const void> Asset;
    Engine::Ref<Engine::GameObject> Prefab;
    std::shared_ptr<const Engine::Template> Template;
};

// Counts the handles that share one loaded scene. Address lets a later additive load of the same
// address find that scene instead of building a second one.
struct SceneHold {
    int Refs = 0;
    std::string Address;
};

// Shared by a waiting coroutine and the fetch that answers it. Done with an empty Error means the
// catalogue is there.
struct CatalogWait {
    bool Done = false;
    std::string Error;
};

struct System {
    AddressablesSettings Settings;
    std::shared_ptr<ContentCache> Cache;
    std::shared_ptr<Platform::IHttpTransport> Transport;
    std::string Prefix = "/";
    std::optional<ContentCatalog> Catalog;
    // Tells a catalogue fetched in this run from one merely read back from disk by Configure.
    // While it is false, the next RequestCatalog goes to the server even if Catalog is set.
    bool FetchedThisRun = false;
    std::vector<std::shared_ptr<CatalogWait>> CatalogWaiters;
    std::map<std::string, Entry> Store;
    std::map<Engine::Scene*, SceneHold> Scenes;
    // Maps each copy to the template load it depends on. The copy owns that load's hold until
    // ReleaseInstance gives it back.
    std::map<Engine::GameObject*, std::shared_ptr<OperationState>> Instances;
    Engine::Ref<Engine::GameObject> Holder;
    // Raised by Reset. Callbacks and coroutines remember the value they started with, and a
    // difference tells them that the state they were working on has been cleared.
    long Generation = 0;
};

// Built on first use, so code that runs during static initialization elsewhere cannot meet it
// unconstructed.
System& S() {
    static System system;
    return system;
}

// These words are compared with the Type of catalogue entries and also form part of the store
// keys, so they must match the catalogue's spelling.
const char* KindName(AssetKind kind) {
    switch (kind) {
        case AssetKind::Text: return "text";
        case AssetKind::Picture: return "picture";
        case AssetKind::Template: return "template";
        case AssetKind::Animation: return "animation";
    }
    return "?";
}

// "http://host:port/some/folder" -> origin and "/some/folder/".
void SplitUrl(const std::string& url, std::string& origin, std::string& prefix) {
    const auto scheme = url.find("://");
    const auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    origin = slash == std::string::npos ? url : url.substr(0, slash);
    prefix = slash == std::string::npos ? "/" : url.substr(slash);
    // The closing slash lets file names be appended directly: "/a" becomes "/a/", and the
    // catalogue is then requested as "/a/catalog.json".
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
}

void AdoptCatalog(ContentCatalog catalog) { S().Catalog = std::move(catalog); }

void FinishCatalogWaiters(const std::string& error) {
    // Emptying the list also marks the fetch as over: the next RequestCatalog finds itself first
    // in the list and sends a new request.
    auto waiters = std::move(S().CatalogWaiters);
    S().CatalogWaiters.clear();
    for (auto& w : waiters) {
        w->Error = error;
        w->Done = true;
    }
}

// The catalogue of this run: fetched once (again after a failure or RefreshCatalog).
std::shared_ptr<CatalogWait> RequestCatalog() {
    System& s = S();
    auto wait = std::make_shared<CatalogWait>();
    // Without a transport the wait comes back already finished with an error, so callers can await
    // it like any other.
    if (!s.Transport) {
        wait->Error = "no content server is configured";
        wait->Done = true;
        return wait;
    }
    if (s.FetchedThisRun && s.Catalog) {
        wait->Done = true;
        return wait;
    }
    // A non-empty list means a fetch is under way, so just the first waiter sends. Each outcome of
    // the reply must therefore empty the list, or later requests would wait for a fetch that
    // nobody starts.
    s.CatalogWaiters.push_back(wait);
    if (s.CatalogWaiters.size() > 1) return wait;  // one fetch answers them all
    Platform::HttpRequest request;
    request.Path = s.Prefix + "catalog.json";
    request.TimeoutMs = 5000;
    const long generation = s.Generation;
    const std::string file = s.Settings.ContentUrl + "/catalog.json";
    s.Transport->Send(std::move(request), [generation, file](const Platform::HttpResult& result) {
        System& sys = S();
        // Reset has already answered the waiters of this fetch. The list may now belong to a newer
        // fetch, which a late reply must not finish.
        if (sys.Generation != generation) return;
        if (!result.Answered()) return FinishCatalogWaiters(file + ": no answer (" + result.Error + ")");
        if (result.Status != 200) return FinishCatalogWaiters(file + ": HTTP " + std::to_string(result.Status));
        std::string error;
        auto catalog = ContentCatalog::Parse(result.Body, file, error);
        if (!catalog) return FinishCatalogWaiters(error);
        // The reply is kept on disk for the next Configure. A failed write is logged and nothing
        // more, since the parsed catalogue in memory can still be used in this run.
        if (sys.Cache) {
            std::error_code ec;
            std::filesystem::create_directories(sys.Cache->CatalogFile().parent_path(), ec);
            const auto written = Engine::Storage::WriteFileAtomically(sys.Cache->CatalogFile(), result.Body);
            if (!written) Engine::Log::Warning("Content: " + sys.Cache->CatalogFile().string() + ": " + written.Error);
        }
        // The catalogue and the flag are set before the waiters are marked done, so a coroutine
        // that resumes finds both in place. On the failure paths above, an earlier catalogue stays
        // in use.
        AdoptCatalog(std::move(*catalog));
        sys.FetchedThisRun = true;
        FinishCatalogWaiters("");
    });
    return wait;
}

// Gives the one inactive parent under which loaded templates live. It is made again when the old
// one was destroyed or belongs to another world, and it is kept across scene changes because store
// entries outlive scenes.
Engine::GameObject* TemplateHolder(Engine::World& world) {
    System& s = S();
    if (Engine::GameObject* h = s.Holder.Get(); h && &h->World() == &world) return h;
    Engine::GameObject* h = world.CreateGameObject("AddressablesTemplates");
    h->SetActive(false);  // the loaded templates wake only in their copies
    world.DontDestroyOnLoad(h);
    s.Holder = h;
    return h;
}

void ReleaseEntry(const std::string& key) {
    System& s = S();
    auto it = s.Store.find(key);
    // The count goes down inside the condition: with two holds it drops to 1 and the entry stays,
    // with one it drops to 0 and the entry is removed.
    if (it == s.Store.end() || --it->second.Refs > 0) return;
    Engine::World* world = Engine::World::CurrentOrNull();
    // The hidden object is destroyed only while its own world is the current one and is not
    // shutting down; otherwise just the entry goes.
    if (Engine::GameObject* prefab = it->second.Prefab.Get(); prefab && world && !world->IsShuttingDown() && &prefab->World() == world)
        world->Destroy(prefab);
    s.Store.erase(it);
}

// The kind is part of the key because one address can be loaded in several forms. The picture
// "ui/a" is stored as "picture|ui/a" for a sprite and as "picture+texture|ui/a" for a texture,
// each with its own count.
std::string StoreKey(const std::string& address, AssetKind kind, bool asTexture) {
    return std::string(KindName(kind)) + (asTexture ? "+texture" : "") + "|" + address;
}

// Adds one hold for this operation and hands it the stored asset. The matching decrement is put in
// OnRelease, where the generation check keeps a handle from before a Reset from lowering the count
// of a newer entry under the same key.
void Hold(const std::shared_ptr<OperationState>& state, const std::string& key) {
    Entry& e = S().Store[key];
    ++e.Refs;
    // Template entries have no Asset, so the template itself is passed on as a void pointer.
    // RunInstantiate and AddressableManager::CachedTemplate cast it back.
    state->Asset = e.Template && !e.Asset ? std::static_pointer_cast<const void>(e.Template) : e.Asset;
    state->Object = e.Prefab;
    const long generation = S().Generation;
    state->OnRelease = [key, generation] {
        if (S().Generation == generation) ReleaseEntry(key);
    };
    // Comes last, so whoever waits for the state to be done finds its asset and its OnRelease
    // already set.
    state->Succeed();
}

// The bytes of a cached bundle, checked against the catalogue; a bundle that does not match is removed.
std::optional<std::string> ReadBundle(const CatalogEntry& e, std::string& error) {
    // Needs a cache to be present; callers check that the bundle is there before they come here.
    System& s = S();
    const auto read = Engine::Storage::ReadFile(s.Cache->BundlePath(e.Bundle), static_cast<std::size_t>(ContentCatalog::MaxBundleBytes));
    if (!read.Ok()) {
        error = "'" + e.Address + "': " + s.Cache->BundlePath(e.Bundle).string() + ": " + read.Error;
        return std::nullopt;
    }
    // Size and hash are checked on every read, not just after the download, so a file changed on
    // disk is noticed. Removing it means the cache no longer reports the bundle as present, and a
    // later load can fetch it again.
    if (static_cast<std::int64_t>(read.Bytes.size()) != e.Size || Sha256::OfBytes(read.Bytes) != e.Sha256) {
        s.Cache->Remove(e.Bundle);
        error = "'" + e.Address + "': bundle " + e.Bundle.substr(0, 12) + " does not match its size and SHA-256; it was removed from the cache";
        return std::nullopt;
    }
    s.Cache->Touch(e.Bundle);
    return read.Bytes;
}

bool DecodePicture(const std::string& name, const std::string& bytes, std::string& error) {
    int w = 0, h = 0, channels = 0;
    // The last argument asks for four channels whatever the file holds, which is why the sizes
    // below use 4 bytes per pixel. The decoded buffer must be freed on both the failing and the
    // successful path.
    unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                                                  &w, &h, &channels, 4);
    if (!pixels || w <= 0 || h <= 0 || w > 4096 || h > 4096) {
        if (pixels) stbi_image_free(pixels);
        error = "'" + name + "': not a PNG picture of at most 4096 x 4096";
        return false;
    }
    auto image = std::make_shared<Engine::Image>();
    image->Width = w;
    image->Height = h;
    image->Rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    const size_t row = static_cast<size_t>(w) * 4;
    // The decoder gives rows top to bottom, so each row is copied to its mirrored place. With h =
    // 3, row 0 goes to row 2, row 1 stays, and row 2 goes to row 0.
    for (int y = 0; y < h; ++y)  // the registry keeps rows bottom to top
        std::memcpy(image->Rgba.data() + static_cast<size_t>(h - 1 - y) * row, pixels + static_cast<size_t>(y) * row, row);
    stbi_image_free(pixels);
    image->Version = 1;
    // The pixels are published under the address, where CompleteLocal looks them up again to build
    // the asset.
    Engine::ImageRegistry::Shared().Set(name, image);
    return true;
}

// The asset carries the name and size alone; the pixels stay in the image registry under that
// name. A shared_ptr to const void still destroys the object as a P, because it remembers the
// deleter it was made with.
template <class P>
std::shared_ptr<const void> PictureAsset(const std::string& name, const Engine::Image& image) {
    auto p = std::make_shared<P>();
    p->Name = name;
    p->Width = image.Width;
    p->Height = image.Height;
    return p;
}

// Completes a load now from local content: the store, a cached bundle or the game's resources.
void CompleteLocal(const std::shared_ptr<OperationState>& state, const std::string& address, AssetKind kind, bool asTexture) {
    // Both RunLoad and the state's own Complete can get here for one operation. Whichever comes
    // second finds the state done and must not take another hold.
    if (state->IsDone() || state->Released) return;
    System& s = S();
    const std::string key = StoreKey(address, kind, asTexture);
    if (auto it = s.Store.find(key); it != s.Store.end()) {
        // A template entry is usable only while its hidden object exists. The other kinds have no
        // object in a world, so finding the entry is enough.
        const bool alive = kind != AssetKind::Template || it->second.Prefab;
        if (alive) return Hold(state, key);
        s.Store.erase(it);  // its hidden object went with an earlier world
    }
    Engine::World* world = Engine::World::CurrentOrNull();
    std::string error;
    Entry loaded;
    // The catalogue is asked first, so an address listed there hides built-in content of the same
    // name.
    const CatalogEntry* remote = s.Catalog ? s.Catalog->Find(address) : nullptr;
    if (remote) {
        const char* wanted = KindName(kind);
        if (remote->Type != wanted) return state->Fail("'" + address + "' is a " + remote->Type + ", not a " + wanted);
        // Nothing is downloaded in this function. A caller that completes the operation before the
        // bundle has arrived gets a failure instead of a wait.
        if (!s.Cache || !s.Cache->Has(remote->Bundle, remote->Size))
            return state->Fail("'" + address + "' is remote content that is not downloaded yet; download its label first");
        auto bytes = ReadBundle(*remote, error);
        if (!bytes) return state->Fail(error);
        const std::string file = address + " (bundle " + remote->Bundle.substr(0, 12) + ")";
        switch (kind) {
            case AssetKind::Text: {
                auto t = std::make_shared<TextAsset>();
                t->Name = address;
                t->Text = std::move(*bytes);
                loaded.Asset = t;
                break;
            }
            case AssetKind::Picture: {
                if (!DecodePicture(address, *bytes, error)) return state->Fail(error);
                const auto image = Engine::ImageRegistry::Shared().Find(address);
                loaded.Asset = asTexture ? PictureAsset<Texture>(address, *image) : PictureAsset<Sprite>(address, *image);
                break;
            }
            case AssetKind::Animation: {
                auto c = AnimatorController::Parse(address, *bytes, file, error);
                if (!c) return state->Fail(error);
                loaded.Asset = std::make_shared<const AnimatorController>(std::move(*c));
                break;
            }
            case AssetKind::Template: {
                auto t = ParseContentTemplate(address, *bytes, file, error);
                if (!t) return state->Fail(error);
                loaded.Template = t;
                break;
            }
        }
    } else {
        // The address may become part of a resource path, so its form is checked before any
        // lookup.
        if (const std::string problem = BuiltInAddressProblem(address); !problem.empty()) return state->Fail(problem);
        switch (kind) {
            case AssetKind::Text: {
                Engine::LoadError e;
                auto text = Engine::Resources::ReadText(address, &e);
                if (!text) return state->Fail("no content at '" + address + "': " + e.Text());
                auto t = std::make_shared<TextAsset>();
                t->Name = address;
                t->Text = std::move(*text);
                loaded.Asset = t;
                break;
            }
            case AssetKind::Picture: {
                const auto image = Engine::ImageRegistry::Shared().Find(address);
                if (!image) return state->Fail("no picture at '" + address + "'");
                loaded.Asset = asTexture ? PictureAsset<Texture>(address, *image) : PictureAsset<Sprite>(address, *image);
                break;
            }
            case AssetKind::Animation: {
                Engine::LoadError e;
                auto text = Engine::Resources::ReadText(address, &e);
                if (!text) return state->Fail("no content at '" + address + "': " + e.Text());
                auto c = AnimatorController::Parse(address, *text, Engine::Resources::PathOf(address).string(), error);
                if (!c) return state->Fail(error);
                loaded.Asset = std::make_shared<const AnimatorController>(std::move(*c));
                break;
            }
            case AssetKind::Template: {
                const Engine::Template* t = world ? world->Templates().Find(address) : nullptr;
                if (!t) return state->Fail("no template at '" + address + "'");
                // This pointer shares ownership with nothing and deletes nothing: a built-in
                // template belongs to the world's registry. Remote templates, parsed above, are
                // really owned by the entry.
                loaded.Template = std::shared_ptr<const Engine::Template>(std::shared_ptr<const Engine::Template>(), t);
                break;
            }
        }
    }
    // The result of a template load is a GameObject, so one copy is built under the inactive
    // holder. It takes the template's name, since callers see it as the template.
    if (kind == AssetKind::Template) {
        if (!world) return state->Fail("'" + address + "': no world to hold the template");
        Engine::GameObject* prefab = world->Instantiate(*loaded.Template, &TemplateHolder(*world)->GetTransform());
        prefab->SetName(loaded.Template->Name());
        loaded.Prefab = prefab;
    }
    // Stored with a count of 0, which Hold raises to 1. Every failure above returns earlier and so
    // leaves no entry behind.
    s.Store[key] = std::move(loaded);
    Hold(state, key);
}

// Downloads one label's bundles (or one bundle) and waits for them.
Engine::Task<> AwaitDownload(std::shared_ptr<ContentDownload> download) {
    download->Start();
    while (!download->IsDone()) co_await Engine::NextFrame();
}

// Passes no error on. Its callers carry on with whatever catalogue there is, so built-in content
// and a catalogue kept from before still work without a server.
Engine::Task<> AwaitCatalog() {
    const auto wait = RequestCatalog();
    Engine::WaitUntil until([wait] { return wait->Done; });
    co_await until;
}

// Prepares one load in up to three steps: fetch the catalogue if the address is unknown, download
// the bundle if it is missing, then complete from local content. After each wait it checks the
// generation, since a Reset may have cleared everything meanwhile.
Engine::Task<> RunLoad(std::shared_ptr<OperationState> state, std::string address, AssetKind kind, bool asTexture) {
    const long generation = S().Generation;
    co_await Engine::NextFrame();  // results come in a later frame
    // During the frame of waiting the operation may have been completed through Complete or
    // released by its owner.
    if (state->IsDone() || state->Released) co_return;
    System& s = S();
    const bool known = s.Catalog && s.Catalog->Find(address);
    if (!known && s.Transport && !s.FetchedThisRun && IsSafeContentName(address)) {
        co_await AwaitCatalog();  // a remote address this game has not heard of yet
        if (S().Generation != generation) co_return state->Fail("the asset system was reset");
    }
    // Looked up after the wait, because a fetched catalogue replaces the old one and would leave
    // an earlier pointer dangling. For the same reason the entry is not used again after the
    // download below.
    const CatalogEntry* e = s.Catalog ? s.Catalog->Find(address) : nullptr;
    if (e && s.Cache && !s.Cache->Has(e->Bundle, e->Size)) {
        auto download = std::make_shared<ContentDownload>(s.Transport, s.Prefix, s.Cache,
                                                          std::vector<ContentDownload::Bundle>{{e->Bundle, e->Size}});
        // Both functions share ownership of the download, so the handle can still read sizes and
        // progress after this coroutine has ended.
        state->Download = [download] { return DownloadStatus{download->DownloadedBytes(), download->TotalBytes(), false}; };
        state->Progress = [download] { return download->Percent(); };
        co_await AwaitDownload(download);
        if (S().Generation != generation) co_return state->Fail("the asset system was reset");
        if (download->Failed()) co_return state->Fail("'" + address + "': " + download->Error());
    }
    CompleteLocal(state, address, kind, asTexture);
}

Engine::Task<> RunLocations(std::shared_ptr<OperationState> state, std::string label) {
    const long generation = S().Generation;
    co_await Engine::NextFrame();
    const auto wait = RequestCatalog();
    Engine::WaitUntil until([wait] { return wait->Done; });
    co_await until;
    System& s = S();
    if (s.Generation != generation) co_return state->Fail("the asset system was reset");
    if (!s.Cache) co_return state->Fail("the content cache has no data folder");
    // A catalogue that cannot be fetched is a failure, not an empty label.
    if (!wait->Error.empty() || !s.Catalog) co_return state->Fail("the content catalogue could not be fetched: " + wait->Error);
    auto locations = std::make_shared<ResourceLocations>();
    locations->Label = label;
    // A key that matches an address gives that one entry and its bundle, even if some entries also
    // carry it as a label.
    if (const CatalogEntry* one = s.Catalog->Find(label)) {
        // a key may be one address as well as a label
        locations->Addresses.push_back(one->Address);
        locations->Bundles.push_back({one->Bundle, one->Size});
    } else {
        for (const auto& e : s.Catalog->Entries)
            if (e.HasLabel(label)) locations->Addresses.push_back(e.Address);
        for (const CatalogEntry* e : s.Catalog->BundlesOf(label)) locations->Bundles.push_back({e->Bundle, e->Size});
    }
    state->Locations = locations;
    state->Succeed();
}

// Adds up what still has to come over the network. A missing bundle of 1000 bytes with 300 already
// on disk adds 700; a complete one adds nothing. The min keeps a partial file larger than the
// listed size from making the sum negative.
std::int64_t MissingBytes(const ResourceLocations& l) {
    std::int64_t total = 0;
    for (const auto& b : l.Bundles)
        if (!S().Cache->Has(b.Sha256, b.Size)) total += b.Size - std::min(b.Size, S().Cache->PartialBytes(b.Sha256));
    return total;
}

// Resolves the label through an inner operation that no caller sees, then turns its bundles into a
// byte count. An error of the inner operation becomes the error of this one, so an unreachable
// catalogue is not reported as 0 bytes.
Engine::Task<> RunSize(std::shared_ptr<OperationState> state, std::string label) {
    auto locations = std::make_shared<OperationState>();
    RunLocations(locations, label).Forget();
    Engine::WaitUntil until([locations] { return locations->IsDone(); });
    co_await until;
    if (locations->Status != AsyncOperationStatus::Succeeded) co_return state->Fail(locations->Error);
    state->Size = MissingBytes(*locations->Locations);
    state->Succeed();
}

Engine::Task<> RunDownload(std::shared_ptr<OperationState> state, std::string label) {
    const long generation = S().Generation;
    auto locations = std::make_shared<OperationState>();
    RunLocations(locations, label).Forget();
    Engine::WaitUntil until([locations] { return locations->IsDone(); });
    co_await until;
    if (locations->Status != AsyncOperationStatus::Succeeded) co_return state->Fail(locations->Error);
    System& s = S();
    // Bundles already complete in the cache are left out, so sizes and progress describe just the
    // rest.
    std::vector<ContentDownload::Bundle> missing;
    for (const auto& b : locations->Locations->Bundles)
        if (!s.Cache->Has(b.Sha256, b.Size)) missing.push_back({b.Sha256, b.Size});
    auto download = std::make_shared<ContentDownload>(s.Transport, s.Prefix, s.Cache, std::move(missing));
    state->Download = [download] { return DownloadStatus{download->DownloadedBytes(), download->TotalBytes(), false}; };
    state->Progress = [download] { return download->Percent(); };
    state->Size = download->TotalBytes();
    co_await AwaitDownload(download);
    if (S().Generation != generation) co_return state->Fail("the asset system was reset");
    if (download->Failed()) co_return state->Fail("label '" + label + "': " + download->Error());
    state->Succeed();
}

// The scene is unloaded at the last release, and only if the current world still knows this very
// scene under its name. A scene replaced by another load of the same name is left alone.
void ReleaseScene(Engine::Scene* scene) {
    System& s = S();
    auto it = s.Scenes.find(scene);
    if (it == s.Scenes.end() || --it->second.Refs > 0) return;
    s.Scenes.erase(it);
    Engine::World* world = Engine::World::CurrentOrNull();
    if (world && !world->IsShuttingDown() && scene->IsLoaded() && world->GetSceneByName(scene->Name()) == scene)
        world->UnloadScene(scene);
}

// A first hold creates the record with a count of 0 and raises it to 1. A second handle to the
// same scene makes it 2, and the scene then stays until both are released.
void HoldScene(const std::shared_ptr<OperationState>& state, Engine::Scene* scene, const std::string& address) {
    SceneHold& hold = S().Scenes[scene];
    hold.Address = address;
    ++hold.Refs;
    state->Scene = scene;
    const long generation = S().Generation;
    state->OnRelease = [scene, generation] {
        if (S().Generation == generation) ReleaseScene(scene);
    };
    state->Succeed();
}

Engine::Task<> RunScene(std::shared_ptr<OperationState> state, std::string address, Engine::LoadSceneMode mode) {
    const long generation = S().Generation;
    co_await Engine::NextFrame();
    if (state->Released) co_return;
    System& s = S();
    Engine::World* world = Engine::World::CurrentOrNull();
    if (!world) co_return state->Fail("no world to load '" + address + "' into");
    // An additive load of a scene that is already held shares it and finishes at once. Other modes
    // go on to a real load even when the scene is there.
    if (mode == Engine::LoadSceneMode::Additive) {
        for (auto& [scene, hold] : s.Scenes)
            if (hold.Address == address && scene->IsLoaded()) co_return HoldScene(state, scene, address);
    }
    if (!(s.Catalog && s.Catalog->Find(address)) && s.Transport && !s.FetchedThisRun && IsSafeContentName(address)) {
        co_await AwaitCatalog();
        if (S().Generation != generation) co_return state->Fail("the asset system was reset");
    }
    const CatalogEntry* e = s.Catalog ? s.Catalog->Find(address) : nullptr;
    if (e) {
        if (e->Type != "scene") co_return state->Fail("'" + address + "' is a " + e->Type + ", not a scene");
        if (!s.Cache->Has(e->Bundle, e->Size)) {
            auto download = std::make_shared<ContentDownload>(s.Transport, s.Prefix, s.Cache,
                                                              std::vector<ContentDownload::Bundle>{{e->Bundle, e->Size}});
            state->Progress = [download] { return 0.5f * download->Percent(); };
            co_await AwaitDownload(download);
            if (S().Generation != generation) co_return state->Fail("the asset system was reset");
            if (download->Failed()) co_return state->Fail("'" + address + "': " + download->Error());
        }
        // The catalogue may have been replaced while the download ran, so the entry is looked up
        // again instead of using the earlier pointer.
        const CatalogEntry* again = S().Catalog ? S().Catalog->Find(address) : nullptr;
        if (!again) co_return state->Fail("'" + address + "' left the catalogue");
        std::string error;
        auto bytes = ReadBundle(*again, error);
        if (!bytes) co_return state->Fail(error);
        auto builder = ParseContentScene(*bytes, address + " (bundle " + again->Bundle.substr(0, 12) + ")", error);
        if (!builder) co_return state->Fail(error);
        // Registering the built scene under its address lets the engine's loader below find remote
        // and built-in scenes in the same way.
        world->RegisterScene(address, std::move(*builder));
    } else if (const std::string problem = BuiltInAddressProblem(address); !problem.empty()) {
        co_return state->Fail(problem);
    }
    auto op = Engine::LoadSceneAsync(*world, address, mode);
    state->Progress = [op] { return op->Progress(); };
    Engine::WaitUntil until([op] { return op->IsDone(); });
    co_await until;
    if (S().Generation != generation) co_return state->Fail("the asset system was reset");
    if (!op->GetScene()) co_return state->Fail("scene '" + address + "': " + op->Error());
    HoldScene(state, op->GetScene(), address);
}

// Waits for the template load, then makes the copy. The hold of that load passes to the copy on
// success and is released here if the request was dropped or the copy has no place to go.
Engine::Task<> RunInstantiate(std::shared_ptr<OperationState> state, std::shared_ptr<OperationState> load,
                              Engine::Ref<Engine::GameObject> parent, bool hasParent) {
    Engine::WaitUntil until([load] { return load->IsDone(); });
    co_await until;
    if (state->Released) {
        AsyncOperationHandle<>(load).Release();
        co_return;
    }
    if (load->Status != AsyncOperationStatus::Succeeded) co_return state->Fail(load->Error);
    Engine::World* world = Engine::World::CurrentOrNull();
    const auto t = std::static_pointer_cast<const Engine::Template>(load->Asset);
    // An empty parent reference can mean that none was asked for or that it was destroyed during
    // the wait. hasParent tells them apart, so a copy meant for a vanished parent does not land at
    // the root.
    if (!world || !t || (hasParent && !parent)) {
        AsyncOperationHandle<>(load).Release();
        co_return state->Fail("the template's copy has no place to go");
    }
    Engine::GameObject* copy = world->Instantiate(*t, hasParent ? &parent->GetTransform() : nullptr);
    S().Instances[copy] = load;
    state->Object = copy;
    // Releasing the handle ends in ReleaseInstance, the same way as a direct call. If the copy was
    // released directly first, the later release finds nothing left to do.
    state->OnRelease = [ref = Engine::Ref<Engine::GameObject>(copy)] {
        if (Engine::GameObject* o = ref.Get()) Addressables::ReleaseInstance(o);
    };
    state->Succeed();
}

}  // namespace

// Returns the reason an address is refused, or an empty string when it is acceptable. The empty
// case comes first because front() below needs at least one character.
std::string BuiltInAddressProblem(const std::string& address) {
    if (address.empty()) return "an empty address names no content";
    if (address.size() > 256) return "an address of more than 256 characters is refused";
    if (address.find('\\') != std::string::npos || address.front() == '/' || address.find('\0') != std::string::npos)
        return "the address '" + address.substr(0, 80) + "' holds a path separator the game refuses";
    size_t start = 0;
    // The test includes the end position so that a trailing slash is seen. For "a/" the first part
    // is "a", then start is 2, equal to the size, and the empty last part is refused. "ui/menu"
    // passes with two parts.
    while (start <= address.size()) {
        const size_t end = std::min(address.find('/', start), address.size());
        const std::string part = address.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return "the address '" + address.substr(0, 80) + "' leaves its folder (\"..\" or an empty part)";
        start = end + 1;
    }
    return {};
}

// Starts from a cleared system, then sets up each half on its own: a data folder gives the cache,
// a content URL gives the transport. A transport passed in the settings is used in place of an
// HTTP one, with the path prefix still taken from the URL.
void Addressables::Configure(AddressablesSettings settings) {
    Reset();
    System& s = S();
    s.Settings = std::move(settings);
    if (!s.Settings.DataDir.empty()) s.Cache = std::make_shared<ContentCache>(s.Settings.DataDir, s.Settings.CacheCapBytes);
    if (!s.Settings.ContentUrl.empty()) {
        std::string origin;
        SplitUrl(s.Settings.ContentUrl, origin, s.Prefix);
        s.Transport = s.Settings.Transport ? s.Settings.Transport
                                           : std::make_shared<Platform::HttpTransport>(origin, ContentDownload::ParallelBundles);
    }
    if (s.Cache) {
        // The catalogue kept from an earlier run makes its addresses known before any request.
        // FetchedThisRun stays false, so a label query still asks the server.
        const auto kept = Engine::Storage::ReadFile(s.Cache->CatalogFile(), Engine::JsonLimits{}.MaxBytes);
        if (kept.Ok()) {
            std::string error;
            auto catalog = ContentCatalog::Parse(kept.Bytes, s.Cache->CatalogFile().string(), error);
            if (catalog) AdoptCatalog(std::move(*catalog));
            else Engine::Log::Warning("Content: " + error + " (the kept catalogue is ignored)");
        }
    }
}

// Forgets all content and settings. Handles given out before stay valid objects, but their release
// no longer touches the counts, because their generation is out of date.
void Addressables::Reset() {
    System& s = S();
    ++s.Generation;
    // Waiting coroutines would otherwise never resume, since the reply to their fetch is ignored
    // from now on.
    FinishCatalogWaiters("the asset system was reset");
    s.Store.clear();
    s.Scenes.clear();
    s.Instances.clear();
    s.Catalog.reset();
    s.FetchedThisRun = false;
    s.Transport.reset();
    s.Cache.reset();
    s.Prefix = "/";
    s.Settings = {};
}

bool Addressables::RemoteConfigured() { return static_cast<bool>(S().Transport); }
ContentCache* Addressables::Cache() { return S().Cache.get(); }
// The pointer leads into the stored catalogue and must not be kept across a fetch or a Reset.
const ContentCatalog* Addressables::Catalog() { return S().Catalog ? &*S().Catalog : nullptr; }
// Clears just the flag: the present catalogue stays in use until a later request has fetched
// another.
void Addressables::RefreshCatalog() { S().FetchedThisRun = false; }

std::shared_ptr<OperationState> Addressables::Load(const std::string& address, AssetKind kind, bool asTexture) {
    auto state = std::make_shared<OperationState>();
    // The state owns Complete, so a strong pointer inside it would form a cycle and the state
    // would never be freed.
    std::weak_ptr<OperationState> weak = state;
    const long generation = S().Generation;
    state->Complete = [weak, address, kind, asTexture, generation] {
        auto st = weak.lock();
        if (!st) return;
        if (S().Generation != generation) return st->Fail("the asset system was reset");
        CompleteLocal(st, address, kind, asTexture);
    };
    RunLoad(state, address, kind, asTexture).Forget();
    return state;
}

AsyncOperationHandle<Engine::GameObject> Addressables::InstantiateAsync(const std::string& address, Engine::Transform* parent) {
    auto state = std::make_shared<OperationState>();
    auto load = Load(address, AssetKind::Template, false);
    // The load has a progress function only once it downloads something; until then the copy
    // reports 0.
    state->Progress = [load] { return load->Progress ? load->Progress() : 0.f; };
    RunInstantiate(state, load, Engine::Ref<Engine::GameObject>(parent ? &parent->GetGameObject() : nullptr), parent != nullptr)
        .Forget();
    return AsyncOperationHandle<Engine::GameObject>(state);
}

bool Addressables::ReleaseInstance(Engine::GameObject* instance) {
    System& s = S();
    auto it = s.Instances.find(instance);
    // False means the object was not made by InstantiateAsync or has already been released.
    if (it == s.Instances.end()) return false;
    // The load is copied out before the map entry goes, and the entry goes before the object is
    // destroyed. A repeated call for the same copy therefore finds nothing and cannot release the
    // template twice.
    auto load = it->second;
    s.Instances.erase(it);
    Engine::World* world = Engine::World::CurrentOrNull();
    if (world && !world->IsShuttingDown() && !instance->IsDestroyed()) world->Destroy(instance);
    AsyncOperationHandle<>(load).Release();
    return true;
}

AsyncOperationHandle<Engine::Scene> Addressables::LoadSceneAsync(const std::string& address, Engine::LoadSceneMode mode,
                                                                 bool activateOnLoad, int priority) {
    // Scenes are always activated once built; the engine has no inactive scenes or load priorities.
    (void)activateOnLoad;
    (void)priority;
    // The coroutine and the handle each keep this state alive, so either may end first.
    auto state = std::make_shared<OperationState>();
    RunScene(state, address, mode).Forget();
    return AsyncOperationHandle<Engine::Scene>(state);
}

AsyncOperationHandle<ResourceLocations> Addressables::LoadResourceLocationsAsync(const std::string& label) {
    auto state = std::make_shared<OperationState>();
    RunLocations(state, label).Forget();
    return AsyncOperationHandle<ResourceLocations>(state);
}

AsyncOperationHandle<std::int64_t> Addressables::GetDownloadSizeAsync(const std::string& label) {
    auto state = std::make_shared<OperationState>();
    RunSize(state, label).Forget();
    return AsyncOperationHandle<std::int64_t>(state);
}

AsyncOperationHandle<void> Addressables::DownloadDependenciesAsync(const std::string& label) {
    auto state = std::make_shared<OperationState>();
    RunDownload(state, label).Forget();
    return AsyncOperationHandle<void>(state);
}

}  // namespace Morrow::Addressables
