#include "game/ui/Registration.h"

#include "game/ui/Currency.h"

namespace GameAssets::Scripts::UI {

void RegisterTypes(Engine::TypeRegistry& registry) {
    Framework::Game::Currency::Currency::Register(registry);
}

}  // namespace GameAssets::Scripts::UI
