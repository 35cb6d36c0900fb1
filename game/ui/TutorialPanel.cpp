#include "game/ui/TutorialPanel.h"

#include "engine/reflect/TypeRegistry.h"
#include "engine/rx/Streams.h"
#include "engine/render/PanelMotion.h"

namespace GameAssets::Scripts::UI {

void TutorialPanel::OnCreated() {
    thisTutorialLevel = false;
    content->SetActive(false);
    // Each subscription lives as long as the entity, not just while the panel is active. The handle
    // keeps a panel removed on its own from being reached afterwards.
    const Engine::Handle<TutorialPanel> self(this);
    onFirstTutorialShowed
        ->Subscribe([self](const Engine::Rx::Unit&) {
            if (TutorialPanel* panel = self.Get()) panel->thisTutorialLevel = true;
        })
        .AddTo(GetEntity());
    onGameStart
        ->Subscribe([self](const Engine::Rx::Unit&) {
            if (TutorialPanel* panel = self.Get()) panel->GameStarted();
        })
        .AddTo(GetEntity());
}

void TutorialPanel::GameStarted() {
    if (!thisTutorialLevel) return;
    content->SetActive(true);
    // Each start has its own timer; the first to fire hides the content.
    const Engine::Handle<TutorialPanel> self(this);
    Engine::Rx::Timer(skipTutorialDuration)
        .Subscribe([self](const Engine::Rx::Unit&) {
            if (TutorialPanel* panel = self.Get()) Engine::PanelMotion::SetShown(*panel->content, false);  // with its motion, if it has one
        })
        .AddTo(GetEntity());
}

void TutorialPanel::Register(Engine::TypeRegistry& r) {
    r.Component<TutorialPanel>("GameAssets.Scripts.UI.TutorialPanel")
        .Base<Engine::Behaviour>()
        .Field("skipTutorialDuration", &TutorialPanel::skipTutorialDuration)
        .Field("content", &TutorialPanel::content)
        .Field("onGameStart", &TutorialPanel::onGameStart)
        .Field("onFirstTutorialShowed", &TutorialPanel::onFirstTutorialShowed);
}

}  // namespace GameAssets::Scripts::UI
