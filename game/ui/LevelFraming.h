#pragma once
// LevelFraming: places the camera it sits on so that the level's whole column, from the knife's start
// height down to the board, fills the interface rectangle `view` (the part of the screen the panels
// leave free), whatever the window's shape. It keeps the camera's orientation and its field of view,
// follows the screen's own aspect ratio, and fits again whenever the screen, the view or the level
// changes.
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "engine/render/Ui.h"
#include "game/levels/LevelSystem.h"

namespace Engine {
class TypeRegistry;
}

namespace GameAssets::Scripts::UI {

class LevelFraming : public Engine::Behaviour {
public:
    /// Source of the current level's knife start height.
    Engine::Ref<GameAssets::Scripts::Level::GameLevelSystem> gameLevelSystem{this, "gameLevelSystem"};
    /// The screen rectangle the column is fitted into.
    Engine::Ref<Engine::RectTransform> view{this, "view"};
    /// Half the column's width and depth, in world units (the knife's path and what crosses it).
    float halfWidth = 2.4f;
    float halfDepth = 0.6f;
    /// World heights above the knife's start (its grip) and of the board's underside.
    float aboveKnife = 1.8f;
    float bottom = -0.4f;

    /// The world box to keep in view for a knife that starts at `knifeY`.
    Engine::Vector3 BoxMin() const;
    Engine::Vector3 BoxMax(float knifeY) const;
    /// Fits the camera now.
    void Fit();

    /// Names its fields and operations for content.
    static void Register(Engine::TypeRegistry& registry);

protected:
    void OnActivated() override;
    void OnFrame() override;

private:
    float knifeY_ = -1;
    Engine::Rect fittedView_{};
    int fittedWidth_ = 0, fittedHeight_ = 0;
};

}  // namespace GameAssets::Scripts::UI
