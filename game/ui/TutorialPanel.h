#pragma once
// TutorialPanel: shows the tutorial content for a short time after a game starts on a level that
// announced a tutorial, then hides it.
#include "engine/core/Entity.h"
#include "engine/core/Ref.h"
#include "game/events/GameEvents.h"
#include "game/events/RelayBase.h"

namespace Engine {
class TypeRegistry;
}

namespace GameAssets::Scripts::UI {

class TutorialPanel : public Engine::Behaviour {
public:
    /// Seconds of game time the content stays visible after the game starts.
    float skipTutorialDuration = 1;
    /// Editor-set: the visible content, hidden except during that time.
    Engine::Ref<Engine::Entity> content{this, "content"};
    /// Editor-set: the game-started event.
    Engine::Ref<Relay::GameEvent> onGameStart{this, "onGameStart"};
    /// Editor-set: the event that marks this level as a tutorial level.
    Engine::Ref<Relay::GameEvent> onFirstTutorialShowed{this, "onFirstTutorialShowed"};

    /// Whether onFirstTutorialShowed was raised since the panel was created.
    bool ThisTutorialLevel() const { return thisTutorialLevel; }

    /// Makes the panel known to content.
    static void Register(Engine::TypeRegistry& registry);

protected:
    void OnCreated() override;

private:
    void GameStarted();

    bool thisTutorialLevel = false;
};

}  // namespace GameAssets::Scripts::UI
