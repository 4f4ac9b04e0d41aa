/*
 * Runs the scenery step as a coroutine beside start-up. Begin places a transparent backdrop on the
 * loading screen and starts Run, which either resumes a pending download or asks for the missing
 * size and picks a branch from it; the branches that fetch meet in Download. _phase is the state
 * shared with the outside: start-up reads it through IsSettled, so it must be moved on before each
 * wait. The button handlers and the coroutine meet in _choice, which the handlers write and Run
 * polls. Each wait has a deadline, so every path comes to Done.
 */
#include "app/Screens/ContentOffer.h"

#include "assets/AddressableManager.h"
#include "assets/AddressablesDownloadProgress.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/Ui/RectTransform.h"
#include "engine/Ui/UiFactory.h"
#include "engine/Ui/UiImage.h"
#include "engine/World.h"
#include "monetization/FirebaseManager.h"
#include "monetization/ServiceTrace.h"
#include "services/SoundManager.h"

#include <cstdlib>

namespace Pemmel::GUI {
namespace {

using Engine::Vector4;
namespace Factory = Engine::UiFactory;
using Morrow::Addressables::Addressables;
using Morrow::Addressables::AddressablesDownloadProgress;

constexpr Vector4 White{1.f, 1.f, 1.f, 1.f};
constexpr Vector4 Navy{0.11f, 0.15f, 0.30f, 0.92f};
constexpr Vector4 Green{0.30f, 0.78f, 0.36f, 1.f};
constexpr Vector4 Grey{0.55f, 0.58f, 0.66f, 1.f};

// A size query or a download that never ends is given up after this long (the game went on long ago).
constexpr double SizeGiveUpSeconds = 60.0;
constexpr double DownloadGiveUpSeconds = 3600.0;

Engine::Button* ChoiceButton(Engine::Transform& parent, const std::string& name, const std::string& text, const Vector4& face) {
    Factory::ButtonStyle style;
    style.Size = {380.f, 130.f};
    style.Face = face;
    style.FontSize = 54.f;
    // A share of the height, so the corners keep their look if the size changes: 0.3 of 130 gives
    // 39.
    style.CornerRadius = 0.3f * style.Size.y;
    style.BottomEdge = 14.f;
    return Factory::CreateButton(parent, name, text, style);
}

void Trace(const char* phase) { Morrow::ServiceTrace::Service("content", phase); }

}  // namespace

// Works once per component: any phase but Idle turns a second call away. Without an asset manager
// or a configured remote the step ends here, and no backdrop is built.
void ContentOffer::Begin(Engine::GameObject* loadingScreen, const bool firstLaunch) {
    if (_phase != Phase::Idle) return;
    _loadingScreen = loadingScreen;
    _firstLaunch = firstLaunch;
    auto* manager = Morrow::Addressables::AddressableManager::Instance();
    if (!manager || !Addressables::RemoteConfigured()) {
        _phase = Phase::Done;
        return;
    }
    BuildBackdrop();
    Run().Forget();
}

void ContentOffer::BuildBackdrop() {
    Engine::GameObject* screen = _loadingScreen.Get();
    // Without a screen _backdrop stays empty, and ShowBackdrop then does nothing.
    if (!screen) return;
    // Behind everything else of the loading screen, hidden until its picture is in.
    Engine::UiImage* image = Factory::CreateImage(screen->GetTransform(), "SceneryBackdrop", {1.f, 1.f, 1.f, 0.f}, {0.f, 0.f});
    image->GetGameObject().GetComponent<Engine::RectTransform>()->Stretch();
    image->RaycastTarget = false;
    image->GetGameObject().GetTransform().SetSiblingIndex(0);
    Engine::GameObject& holder = image->GetGameObject();
    // AddComponent wakes a component at once on an active object, so the holder is inactive until
    // the loader has its address, its image and loadOnStart switched off.
    holder.SetActive(false);
    auto* loader = holder.AddComponent<Morrow::Addressables::AddressablesImage>();
    loader->addressablesPath.SetRuntimeKey(BackdropAddress);
    loader->loadOnStart = false;  // only from the cache, once the scenery is all there
    loader->image = image;
    // The image starts with alpha 0 and turns opaque here, so no blank white rectangle shows while
    // the picture loads. The handle covers an image destroyed before the load ends.
    loader->OnAssetLoadComplete.Add([ref = Engine::Ref<Engine::UiImage>(image)] {
        if (Engine::UiImage* i = ref.Get()) i->Color = White;
    });
    holder.SetActive(true);
    _backdrop = loader;
}

void ContentOffer::ShowBackdrop() {
    if (!_loadingScreenUp) return;
    // The loader may have gone with the loading screen, and a picture already loaded is not asked
    // for again.
    if (auto* b = _backdrop.Get(); b && !b->IsComplete()) b->LoadAddress();
}

void ContentOffer::BuildPanel(const std::int64_t bytes) {
    Engine::GameObject* screen = _loadingScreen.Get();
    if (!screen) return;
    Engine::UiImage* panel = Factory::CreateImage(screen->GetTransform(), "ContentOffer", Navy, {900.f, 430.f});
    panel->CornerRadius = 48.f;
    Engine::Place(panel, {0.5f, 0.f}, {0.f, 245.f});  // below the loading bar
    Engine::Transform& t = panel->GetGameObject().GetTransform();
    Engine::Text* title = Factory::CreateText(t, "Title", "Extra scenery", 56.f, {840.f, 80.f});
    title->Color = White;
    title->Bold = true;
    Engine::Place(title, {0.5f, 1.f}, {0.f, -58.f});
    Engine::Text* size = Factory::CreateText(t, "Size", AddressablesDownloadProgress::MegabyteText(
                                                          0.f, AddressablesDownloadProgress::Megabytes(bytes)),
                                             44.f, {840.f, 64.f});
    size->Color = White;
    Engine::Place(size, {0.5f, 1.f}, {0.f, -132.f});
    Engine::Button* download = ChoiceButton(t, "Download", "Download", Green);
    // The centres lie 420 apart and the buttons are 380 wide, which leaves a gap of 40 between
    // them.
    Engine::Place(download, {0.5f, 0.f}, {-210.f, 95.f});
    Engine::Button* notNow = ChoiceButton(t, "NotNow", "Not now", Grey);
    Engine::Place(notNow, {0.5f, 0.f}, {210.f, 95.f});
    const Engine::Ref<ContentOffer> self(this);
    download->OnClick.RemoveAllListeners();
    download->OnClick.AddListener([self] {
        if (SoundManager* s = SoundManager::Instance()) s->PlaySoundFX(SoundFXID::SOUND_UI_BUTTON_CLICK);
        // The first answer stands: a later click finds _choice already set and changes nothing.
        // The handle covers a click that comes after this component has gone.
        if (ContentOffer* o = self.Get(); o && o->_choice == Choice::None) o->_choice = Choice::Download;
    });
    notNow->OnClick.RemoveAllListeners();
    notNow->OnClick.AddListener([self] {
        if (SoundManager* s = SoundManager::Instance()) s->PlaySoundFX(SoundFXID::SOUND_UI_BUTTON_CLICK);
        if (ContentOffer* o = self.Get(); o && o->_choice == Choice::None) o->_choice = Choice::NotNow;
    });
    _panel = &panel->GetGameObject();
}

void ContentOffer::HidePanel() {
    if (Engine::GameObject* p = _panel.Get()) p->World().Destroy(p);
    _panel.Reset();
}

Engine::Task<> ContentOffer::Run() {
    Engine::World* world = &GetWorld();
    // This path skips the size query, so MissingBytes stays -1, and neither the size limit nor the
    // first-launch rule applies.
    if (Engine::Settings::GetString(PendingKey) == Label) {
        // Begun in an earlier launch: it goes on from the bytes kept, without asking again.
        Engine::Log::Info("Optional scenery: the download begun earlier goes on");
        co_await Download();
        co_return;
    }
    _phase = Phase::Sizing;
    Trace("sizing");
    auto size = Addressables::GetDownloadSizeAsync(Label);
    const std::shared_ptr<Morrow::Addressables::OperationState> sizeState = size.State();
    // Unscaled time keeps the deadline running even when the game's time scale is 0.
    const double giveUp = world->Clock().UnscaledTime + SizeGiveUpSeconds;
    // Waits with capturing lambdas are named locals first (GCC 12, docs/CONVENTIONS.md).
    const std::function<bool()> sized = [sizeState, world, giveUp] {
        return sizeState->IsDone() || world->Clock().UnscaledTime >= giveUp;
    };
    Engine::WaitUntil sizeWait(sized);
    co_await sizeWait;
    // The result is read only from a query that ended well; after a time-out or a failure bytes is
    // -1, which must not reach the size comparisons below.
    const bool known = size.IsDone() && size.Succeeded();
    const std::int64_t bytes = known ? size.GetResult() : -1;
    if (!size.IsDone()) Engine::Log::Info("Optional scenery: the content server did not answer; not fetched");
    else if (!known) Engine::Log::Info("Optional scenery not fetched: " + size.OperationException());
    // Released only after the result and the error text have been read from the handle.
    size.Release();
    _missing = bytes;
    if (!known) {
        Trace("unavailable");
        _phase = Phase::Done;
        co_return;
    }
    if (bytes == 0) {
        Trace("cached");
        ShowBackdrop();
        _phase = Phase::Done;
        co_return;
    }
    const double limitMB = Morrow::Firebase::FirebaseManager::GetRemoteNumber(BackgroundLimitConfig, DefaultBackgroundLimitMB,
                                                                               0.0, 1024.0 * 1024.0);
    // A megabyte is 1,000,000 bytes here: with the default of 20, a size of 20,000,000 is fetched
    // silently and 20,000,001 goes on to the offer. A limit of 0 sends any missing byte there, as
    // 0 bytes has already returned.
    if (static_cast<double>(bytes) <= limitMB * 1e6) {
        co_await Download();
        co_return;
    }
    // The loading screen may have left or been destroyed during the size wait, so both are checked
    // now rather than in Begin.
    if (_firstLaunch || !_loadingScreenUp || !_loadingScreen) {
        // Never a question on the first launch, nor over the board.
        Engine::Log::Info("Optional scenery (" + std::to_string(bytes) + " bytes) not offered in this launch");
        Trace("not_offered");
        _phase = Phase::Done;
        co_return;
    }
    // No wait lies between Sizing and this line, so IsSettled stays false from the query through
    // to the answer.
    _phase = Phase::Offering;
    Trace("offered");
    BuildPanel(bytes);
    // Scripted and measured runs answer for the player (CORVANE_CONTENT_CHOICE=download|not-now).
    if (const char* answer = std::getenv("CORVANE_CONTENT_CHOICE")) {
        const std::string a = answer;
        if (a == "download") _choice = Choice::Download;
        // Any other value leaves the question to the player. An accepted one makes the wait below
        // end without a click.
        if (a == "not-now") _choice = Choice::NotNow;
    }
    const double choiceEnd = world->Clock().UnscaledTime + ChoiceDeadlineSeconds;
    const std::function<bool()> chosen = [this, world, choiceEnd] {
        return _choice != Choice::None || world->Clock().UnscaledTime >= choiceEnd;
    };
    Engine::WaitUntil choiceWait(chosen);
    co_await choiceWait;
    HidePanel();
    // A choice still at None means the deadline passed, and it counts as a refusal. No pending key
    // has been written yet, so the next launch starts again from the size query.
    if (_choice != Choice::Download) {
        Trace("declined");
        _phase = Phase::Done;
        co_return;
    }
    co_await Download();
}

Engine::Task<> ContentOffer::Download() {
    Engine::World* world = &GetWorld();
    // IsSettled turns true with this phase, which lets start-up go on while the coroutine waits
    // below.
    _phase = Phase::Downloading;
    Trace("downloading");
    // Written before the fetch starts, so a game closed midway finds it at the next launch. Only
    // success deletes it; a failure or a time-out leaves it in place.
    Engine::Settings::SetString(PendingKey, Label);
    auto download = Addressables::DownloadDependenciesAsync(Label);
    const std::shared_ptr<Morrow::Addressables::OperationState> state = download.State();
    const double giveUp = world->Clock().UnscaledTime + DownloadGiveUpSeconds;
    const std::function<bool()> finished = [state, world, giveUp] {
        return state->IsDone() || world->Clock().UnscaledTime >= giveUp;
    };
    Engine::WaitUntil downloadWait(finished);
    co_await downloadWait;
    if (download.IsDone() && download.Succeeded()) {
        Engine::Settings::DeleteKey(PendingKey);
        Engine::Log::Info("Optional scenery downloaded");
        Trace("downloaded");
        // Has no effect once LoadingScreenLeaves has been called; the scenery then simply stays in
        // the cache.
        ShowBackdrop();
    } else {
        // The operation's error text is asked for only when it has ended; a time-out gets its own
        // wording.
        const std::string why = download.IsDone() ? download.OperationException() : "no end in time";
        Engine::Log::Info("Optional scenery: the download stopped (" + why + "); it goes on in the next launch");
        Trace("interrupted");
    }
    download.Release();
    _phase = Phase::Done;
}

}  // namespace Pemmel::GUI
