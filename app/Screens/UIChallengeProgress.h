// The challenge's progress bar (play screen and challenge popup): the picture of the vehicles to
// collect, the reward of the tier at stake, the bar and "2/10". The tier arithmetic is the player
// model's; this view only draws it. With no challenge (the sequence is finished) it shows the bar
// full, "Completed" and the last reward of the last challenge.
// Depends on ChallengeConfig, ModelWatch, Slider, Text, UiImage.
#pragma once

#include "app/Core/Observable.h"
#include "app/Domain/ChallengeData.h"
#include "app/Screens/ModelWatch.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Ui/Slider.h"
#include "engine/Ui/Text.h"
#include "engine/Ui/UiImage.h"

#include <optional>
#include <string>

namespace Pemmel::GUI {

class UIChallengeProgress : public Engine::Component, public Core::IObserver {
public:
    static constexpr const char* CompletedText = "Completed";

    Engine::Ref<Engine::UiImage> _iconRequire, _iconReward;
    Engine::Ref<Engine::Slider> _progressBar;
    Engine::Ref<Engine::Text> _txtProgrees;

    // The current challenge, or none when the sequence is finished.
    void Setup(const std::optional<Game::Domain::ChallengeData>& data);
    // The configured current challenge.
    static std::optional<Game::Domain::ChallengeData> CurrentChallenge();
    void UpdateValue();
    void OnObjectChanged(Core::Observable& observable) override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void ShowCompleted(bool withRewardIcon);
    std::optional<Game::Domain::ChallengeData> _data;
    ModelWatch _watch;
};

}  // namespace Pemmel::GUI
