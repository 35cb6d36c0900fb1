#pragma once
// LastLevelSwitch: when activated (with the win panel it sits in), shows `onLastLevel` if the level
// being played is the last of the last chapter, else `otherwise`: the finale's words replace the
// usual ones once, before play goes on from the restart point.
#include "engine/core/Behaviour.h"
#include "engine/core/Entity.h"
#include "engine/core/Ref.h"
#include "game/levels/LevelSystem.h"

namespace Engine {
class TypeRegistry;
}

namespace GameAssets::Scripts::UI {

class LastLevelSwitch : public Engine::Behaviour {
public:
    Engine::Ref<GameAssets::Scripts::Level::GameLevelSystem> gameLevelSystem{this, "gameLevelSystem"};
    /// Shown after the last level.
    Engine::Ref<Engine::Entity> onLastLevel{this, "onLastLevel"};
    /// Shown after every other level.
    Engine::Ref<Engine::Entity> otherwise{this, "otherwise"};

    /// Whether the current position is the last level of the last chapter.
    bool IsLastLevel() const;

    /// Names its fields for content.
    static void Register(Engine::TypeRegistry& registry);

protected:
    void OnActivated() override;
};

}  // namespace GameAssets::Scripts::UI
