/*
 * Supplies an empty default Init that derived environment roots may override.
 */
#include "game/levels/EnvironmentRoot.h"

namespace GameAssets::Scripts::Level {

void EnvironmentRoot::Init(GameLevel& /*level*/) {}

}  // namespace GameAssets::Scripts::Level
