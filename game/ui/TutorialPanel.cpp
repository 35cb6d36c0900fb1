#include "game/ui/TutorialPanel.h"

namespace GameAssets::Scripts::UI {

void TutorialPanel::OnCreated() {
    thisTutorialLevel = false;
    content->SetActive(false);
    // Both subscriptions live as long as the panel, not just while it is active.
    onFirstTutorialShowed->AddListener(Relay::Action::Bind<&TutorialPanel::MarkTutorialLevel>(*this));
    onGameStart->AddListener(Relay::Action::Bind<&TutorialPanel::GameStarted>(*this));
}

void TutorialPanel::OnDestroyed() {
    // The events are assets that outlive the panel's scene.
    if (auto* e = onFirstTutorialShowed.TryGet())
        e->RemoveListener(Relay::Action::Bind<&TutorialPanel::MarkTutorialLevel>(*this));
    if (auto* e = onGameStart.TryGet()) e->RemoveListener(Relay::Action::Bind<&TutorialPanel::GameStarted>(*this));
}

void TutorialPanel::MarkTutorialLevel() { thisTutorialLevel = true; }

void TutorialPanel::GameStarted() {
    if (!thisTutorialLevel) return;
    content->SetActive(true);
    // Each start has its own timer; the first to fire hides the content. Dropped with the panel.
    Invoke(skipTutorialDuration, [this] { content->SetActive(false); });
}

}  // namespace GameAssets::Scripts::UI

#include "engine/reflect/TypeRegistry.h"
#include "game/levels/Registration.h"

namespace GameAssets::Scripts::Level {

void RegisterTutorialPanelTypes(Engine::TypeRegistry& r) {
    using GameAssets::Scripts::UI::TutorialPanel;
    r.Component<TutorialPanel>("GameAssets.Scripts.UI.TutorialPanel")
        .Base<Engine::Behaviour>()
        .Field("skipTutorialDuration", &TutorialPanel::skipTutorialDuration)
        .Field("content", &TutorialPanel::content)
        .Field("onGameStart", &TutorialPanel::onGameStart)
        .Field("onFirstTutorialShowed", &TutorialPanel::onFirstTutorialShowed);
}

}  // namespace GameAssets::Scripts::Level
