/*
 * Hands one registry to each behaviour's own Register function, which adds the type and its
 * editable fields.
 */
#include "game/levelcontent/Registration.h"

#include "game/levelcontent/GravityScale.h"
#include "game/levelcontent/MovingObstacle.h"

namespace GameAssets::Scripts::LevelContent {

void RegisterTypes(Engine::TypeRegistry& registry) {
    MovingObstacle::Register(registry);
    GravityScale::Register(registry);
}

}  // namespace GameAssets::Scripts::LevelContent
