#pragma once
// EnvironmentRoot: marks the root entity of a level scene's environment.
#include "engine/core/Behaviour.h"
#include "game/levels/Level.h"

namespace GameAssets::Scripts::Level {

class EnvironmentRoot : public Engine::Behaviour {
public:
    /// Called with the current level each time its scene is made ready; does nothing in this game.
    virtual void Init(GameLevel& level);
};

}  // namespace GameAssets::Scripts::Level
