#include "app/Screens/ContentOffer.h"

#include "assets/AddressableManager.h"
#include "assets/AddressablesDownloadProgress.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Ui/RectTransform.h"
#include "engine/Ui/UiFactory.h"
#include "engine/Ui/UiImage.h"
#include "engine/World.h"
#include "services/SoundManager.h"

#include <cstdlib>

namespace Pemmel::GUI {
namespace {

using Engine::Vector2;
using Engine::Vector4;
namespace Factory = Engine::UiFactory;
using Morrow::Addressables::Addressables;
using Morrow::Addressables::AddressablesDownloadProgress;

constexpr Vector4 White{1.f, 1.f, 1.f, 1.f};
constexpr Vector4 Navy{0.11f, 0.15f, 0.30f, 0.92f};
constexpr Vector4 Green{0.30f, 0.78f, 0.36f, 1.f};
constexpr Vector4 Grey{0.55f, 0.58f, 0.66f, 1.f};

Engine::Button* ChoiceButton(Engine::Transform& parent, const std::string& name, const std::string& text, const Vector4& face) {
    Factory::ButtonStyle style;
    style.Size = {380.f, 130.f};
    style.Face = face;
    style.FontSize = 54.f;
    style.CornerRadius = 0.3f * style.Size.y;
    style.BottomEdge = 14.f;
    return Factory::CreateButton(parent, name, text, style);
}

}  // namespace

void ContentOffer::Awake() {
    // The backdrop sits behind everything else of the loading screen, hidden until its picture is in.
    Engine::Transform& root = GetGameObject().GetTransform();
    Engine::UiImage* image = Factory::CreateImage(root, "SceneryBackdrop", {1.f, 1.f, 1.f, 0.f}, {0.f, 0.f});
    image->GetGameObject().GetComponent<Engine::RectTransform>()->Stretch();
    image->RaycastTarget = false;
    image->GetGameObject().GetTransform().SetSiblingIndex(0);
    Engine::GameObject& holder = image->GetGameObject();
    holder.SetActive(false);
    auto* loader = holder.AddComponent<Morrow::Addressables::AddressablesImage>();
    loader->addressablesPath.SetRuntimeKey(BackdropAddress);
    loader->loadOnStart = false;  // only once it is in the cache: the player chose to download it
    loader->image = image;
    loader->OnAssetLoadComplete.Add([ref = Engine::Ref<Engine::UiImage>(image)] {
        if (Engine::UiImage* i = ref.Get()) i->Color = White;
    });
    holder.SetActive(true);
    _backdrop = loader;
}

void ContentOffer::BuildPanel() {
    Engine::Transform& root = GetGameObject().GetTransform();
    Engine::UiImage* panel = Factory::CreateImage(root, "ContentOffer", Navy, {900.f, 430.f});
    panel->CornerRadius = 48.f;
    Engine::Place(panel, {0.5f, 0.f}, {0.f, 245.f});  // below the loading bar
    Engine::Transform& t = panel->GetGameObject().GetTransform();
    Engine::Text* title = Factory::CreateText(t, "Title", "Extra scenery", 56.f, {840.f, 80.f});
    title->Color = White;
    title->Bold = true;
    Engine::Place(title, {0.5f, 1.f}, {0.f, -58.f});
    Engine::Text* size = Factory::CreateText(t, "Size", "", 44.f, {840.f, 64.f});
    size->Color = White;
    Engine::Place(size, {0.5f, 1.f}, {0.f, -132.f});
    Engine::Slider* bar = Factory::CreateSlider(t, "DownloadBar", {760.f, 56.f}, false);
    Engine::Place(bar, {0.5f, 1.f}, {0.f, -205.f});
    bar->GetGameObject().SetActive(false);
    Engine::Button* download = ChoiceButton(t, "Download", "Download", Green);
    Engine::Place(download, {0.5f, 0.f}, {-210.f, 95.f});
    Engine::Button* notNow = ChoiceButton(t, "NotNow", "Not now", Grey);
    Engine::Place(notNow, {0.5f, 0.f}, {210.f, 95.f});
    download->OnClick.RemoveAllListeners();
    download->OnClick.AddListener([this] {
        if (SoundManager* s = SoundManager::Instance()) s->PlaySoundFX(SoundFXID::SOUND_UI_BUTTON_CLICK);
        if (_choice == Choice::None) _choice = Choice::Download;
    });
    notNow->OnClick.RemoveAllListeners();
    notNow->OnClick.AddListener([this] {
        if (SoundManager* s = SoundManager::Instance()) s->PlaySoundFX(SoundFXID::SOUND_UI_BUTTON_CLICK);
        if (_choice == Choice::None) _choice = Choice::NotNow;
    });
    _panel = &panel->GetGameObject();
    _title = title;
    _size = size;
    _bar = bar;
    _download = download;
    _notNow = notNow;
}

void ContentOffer::ShowBackdrop() {
    if (auto* b = _backdrop.Get(); b && !b->IsComplete()) b->LoadAddress();
}

Engine::Task<> ContentOffer::WaitUnscaled(double seconds, std::function<bool()> done) {
    const double end = GetWorld().Clock().UnscaledTime + seconds;
    Engine::World* world = &GetWorld();
    Engine::WaitUntil until([done, world, end] { return done() || world->Clock().UnscaledTime >= end; });
    co_await until;
}

Engine::Task<> ContentOffer::Run() {
    auto* manager = Morrow::Addressables::AddressableManager::Instance();
    if (!manager || !Addressables::RemoteConfigured()) co_return;
    auto size = Addressables::GetDownloadSizeAsync(Label);
    const std::shared_ptr<Morrow::Addressables::OperationState> sizeState = size.State();
    // Waits with capturing lambdas are named locals first (GCC 12, docs/CONVENTIONS.md).
    const std::function<bool()> sized = [sizeState] { return sizeState->IsDone(); };
    Engine::Task<> sizeWait = WaitUnscaled(SizeDeadlineSeconds, sized);
    co_await sizeWait;
    const bool known = size.Succeeded();
    const std::int64_t bytes = size.GetResult();
    if (!size.IsDone()) Engine::Log::Info("Optional scenery: no answer in time; not offered");
    else if (!known) Engine::Log::Info("Optional scenery not offered: " + size.OperationException());
    size.Release();
    if (!known) co_return;
    if (bytes == 0) {
        ShowBackdrop();
        co_return;
    }
    BuildPanel();
    const float total = AddressablesDownloadProgress::Megabytes(bytes);
    _size->SetText(AddressablesDownloadProgress::MegabyteText(0.f, total));
    // Scripted and measured runs answer for the player (CORVANE_CONTENT_CHOICE=download|not-now).
    if (const char* answer = std::getenv("CORVANE_CONTENT_CHOICE")) {
        const std::string a = answer;
        if (a == "download") _choice = Choice::Download;
        if (a == "not-now") _choice = Choice::NotNow;
    }
    const std::function<bool()> chosen = [this] { return _choice != Choice::None; };
    Engine::Task<> choiceWait = WaitUnscaled(ChoiceDeadlineSeconds, chosen);
    co_await choiceWait;
    if (_choice != Choice::Download) {
        if (Engine::GameObject* p = _panel.Get()) p->SetActive(false);
        co_return;
    }
    _download->GetGameObject().SetActive(false);
    _notNow->GetGameObject().SetActive(false);
    _bar->GetGameObject().SetActive(true);
    _title->SetText("Downloading...");
    if (Engine::GameObject* p = _panel.Get()) {
        // Without its buttons the panel only needs its title, megabytes and bar.
        auto* rect = p->GetComponent<Engine::RectTransform>();
        rect->SetSizeDelta({900.f, 290.f});
        rect->SetAnchoredPosition({0.f, 315.f});
    }
    // Shared with the callbacks, which may outlive this routine (the loading screen can go first).
    struct Outcome {
        bool Finished = false;
        std::string Failure;
    };
    const auto outcome = std::make_shared<Outcome>();
    const Engine::Ref<ContentOffer> self(this);
    manager->DownloadRemoteAssets(
        Label,
        [self, total, outcome](float progress) {
            if (progress >= 1.f) outcome->Finished = true;
            ContentOffer* offer = self.Get();
            if (!offer) return;
            if (Engine::Slider* bar = offer->_bar.Get()) bar->SetValue(progress);
            const auto done = static_cast<std::int64_t>(static_cast<double>(progress) * static_cast<double>(total) * 1e6);
            if (Engine::Text* text = offer->_size.Get())
                text->SetText(AddressablesDownloadProgress::MegabyteText(AddressablesDownloadProgress::Megabytes(done), total));
        },
        [outcome](const std::string& error) {
            outcome->Failure = error;
            outcome->Finished = true;
        });
    const std::function<bool()> finished = [outcome] { return outcome->Finished; };
    Engine::Task<> downloadWait = WaitUnscaled(DownloadDeadlineSeconds, finished);
    co_await downloadWait;
    std::string failure = outcome->Failure;
    if (!outcome->Finished) failure = "no end in time";
    if (!failure.empty()) {
        _title->SetText("Download failed");
        _size->SetText("Playing without it");
        co_await Engine::Delay(1.5, Engine::TimeScaling::Unscaled);
    } else {
        ShowBackdrop();
        co_await Engine::Delay(0.4, Engine::TimeScaling::Unscaled);
    }
    if (Engine::GameObject* p = _panel.Get()) p->SetActive(false);
}

}  // namespace Pemmel::GUI
