/*
 * Hands one registry to each effect class in turn, so a single call registers them; a new effect
 * type needs its own line here.
 */
#include "game/effects/Registration.h"

#include "game/effects/CountUpText.h"
#include "game/effects/FinishChop.h"
#include "game/effects/GameFeel.h"
#include "game/effects/SliceFeedback.h"

namespace GameAssets::Scripts::Effects {

void RegisterTypes(Engine::TypeRegistry& registry) {
    GameFeel::Register(registry);
    SliceFeedback::Register(registry);
    FinishChop::Register(registry);
    CountUpText::Register(registry);
}

}  // namespace GameAssets::Scripts::Effects
