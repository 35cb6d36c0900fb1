#pragma once
// InGamePanel: the panel shown while a level is played: the level caption and a progress bar that
// fills as the knife descends towards the finish.
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Ui.h"
#include "game/levels/Level.h"
#include "game/levels/LevelSystem.h"

class Player;

namespace Engine {
class TypeRegistry;
}

namespace GameAssets::Scripts::UI {

class InGamePanel : public Engine::Behaviour {
public:
    // Editor-set fields, in declaration order.
    /// Receives the level caption.
    Engine::Ref<Engine::RichText> levelText{this, "levelText"};
    /// Source of the current level and of the level counter.
    Engine::Ref<GameAssets::Scripts::Level::GameLevelSystem> gameLevelSystem{this, "gameLevelSystem"};
    /// The progress bar; its fill is set every frame.
    Engine::Ref<Engine::Image> fillImage{this, "fillImage"};

    /// The bar's fill for a knife at `knifeY`, a finish at `finishY` and a start height `knifeYValue`
    /// (the image clamps it to 0..1).
    static float Progress(float knifeY, float finishY, float knifeYValue);

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

protected:
    /// Takes the level, the knife and the finish, and writes the caption.
    void OnActivated() override;
    /// Recomputes the fill; while the level, the knife or the finish is missing the bar is left as it is.
    void OnFrame() override;

private:
    Engine::Handle<GameAssets::Scripts::Level::GameLevel> currentLevel;
    Engine::Handle<Engine::Entity> finish;
    Engine::Handle<Player> player;
};

}  // namespace GameAssets::Scripts::UI
