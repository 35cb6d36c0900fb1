#pragma once
// RandomTextEventRaiser: on each raise of a game event, shows one of its texts, chosen uniformly, on
// whichever of its two labels are present.
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Ui.h"
#include "game/events/GameEvents.h"

namespace Engine {
class TypeRegistry;
}

namespace TarnFramework::EventRaisers {

class RandomTextEventRaiser : public Engine::Behaviour {
public:
    /// The candidate texts; empty while a label is present is an error at the pass.
    std::vector<std::string> randomTexts;
    /// Rich-text label that receives the text; optional.
    Engine::Ref<Engine::RichText> richTextField{this, "richTextField"};
    /// Plain text label that receives the text; optional.
    Engine::Ref<Engine::Text> uiTextField{this, "uiTextField"};
    /// After the first pass: stop listening and remove this entity.
    bool raiseOnce = false;
    /// The event that triggers a new text; a missing one is a missing-reference error on activation.
    Engine::Ref<Relay::GameEvent> gameEvent{this, "gameEvent"};

    /// Registers RandomTextEventRaiser.
    static void Register(Engine::TypeRegistry& registry);

protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    void OnEventRaised();

    int eventRepeatCount = 0;  // raises still to wait for; nothing sets it, so every raise passes
};

}  // namespace TarnFramework::EventRaisers
