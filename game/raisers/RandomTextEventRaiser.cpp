/*
 * Shows a randomly chosen text on up to two labels whenever a game event is raised. The listener
 * is added on activation and removed on deactivation, or after the first pass when raiseOnce is
 * set, which also destroys the entity.
 */
#include "game/raisers/RandomTextEventRaiser.h"

#include "engine/core/Entity.h"
#include "engine/core/Errors.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/reflect/TypeRegistry.h"

namespace TarnFramework::EventRaisers {

void RandomTextEventRaiser::OnActivated() {
    gameEvent->AddListener(Relay::Action::Bind<&RandomTextEventRaiser::OnEventRaised>(*this));
}

void RandomTextEventRaiser::OnDeactivated() {
    // The event may already be gone by now, so a missing one is skipped here, whereas activation
    // reports it.
    if (Relay::GameEvent* event = gameEvent.TryGet())
        event->RemoveListener(Relay::Action::Bind<&RandomTextEventRaiser::OnEventRaised>(*this));
}

void RandomTextEventRaiser::OnEventRaised() {
    // A count of 2 would skip one raise (2 to 1 returns) and pass the next (1 to 0); at 0 every
    // raise passes.
    if (eventRepeatCount > 0) --eventRepeatCount;
    if (eventRepeatCount > 0) return;
    // Every text is a candidate, the last one included.
    const int count = static_cast<int>(randomTexts.size());
    const int chosen = Engine::Random::Range(0, count);
    Engine::RichText* rich = richTextField.TryGet();
    Engine::Text* plain = uiTextField.TryGet();
    // Checked before either label is written, so a failure changes neither and leaves the listener
    // in place. Without labels an empty list is harmless, since the index is never used.
    if ((rich || plain) && randomTexts.empty())
        throw Engine::EngineError("RandomTextEventRaiser on '" + GetEntity().Name() +
                                  "': randomTexts is empty, there is no text to show");
    if (rich) rich->SetText(randomTexts[static_cast<std::size_t>(chosen)]);
    if (plain) plain->SetText(randomTexts[static_cast<std::size_t>(chosen)]);
    if (raiseOnce) {
        gameEvent->RemoveListener(Relay::Action::Bind<&RandomTextEventRaiser::OnEventRaised>(*this));
        // Last: outside a frame the destruction is immediate and takes this behaviour with it.
        Engine::Destroy(GetEntity());
    }
}

void RandomTextEventRaiser::Register(Engine::TypeRegistry& r) {
    r.Component<RandomTextEventRaiser>("TarnFramework.EventRaisers.RandomTextEventRaiser")
        .Field("randomTexts", &RandomTextEventRaiser::randomTexts)
        .Field("richTextField", &RandomTextEventRaiser::richTextField)
        .Field("uiTextField", &RandomTextEventRaiser::uiTextField)
        .Field("raiseOnce", &RandomTextEventRaiser::raiseOnce)
        .Field("gameEvent", &RandomTextEventRaiser::gameEvent);
}

}  // namespace TarnFramework::EventRaisers
