/*
 * Makes the raiser classes known to the type registry by running the static Register of one class
 * after another. The registry is passed through and nothing is kept here, so the sequence of calls
 * is all this code decides.
 */
#include "game/raisers/Registration.h"

#include "game/raisers/CollisionEventRaisers.h"
#include "game/raisers/Destroyers.h"
#include "game/raisers/EventRaiser.h"
#include "game/raisers/LifecycleRaisers.h"
#include "game/raisers/OnClick.h"
#include "game/raisers/RandomGameEventProxy.h"
#include "game/raisers/RandomTextEventRaiser.h"
#include "game/raisers/StartAfter.h"
#include "game/raisers/TriggerEventRaisers.h"

namespace TarnFramework::EventRaisers {

void RegisterTypes(Engine::TypeRegistry& registry) {
    // Bases before the classes that name them.
    EventRaiser::Register(registry);
    TriggerEventRaisers::TriggerEventRaiser::Register(registry);
    CollisionEventRaisers::CollisionEventRaiser::Register(registry);
    AwakeRaiser::Register(registry);
    SceneEventRaisers::SceneLoaded::Register(registry);
    ::Game::Utilities::StartAfter::Register(registry);
    // Written without a leading ::, Game is looked up from this namespace outward, so a declared
    // TarnFramework::Game is found before the global Game that StartAfter is taken from.
    Game::Input::OnClick::Register(registry);
    RandomGameEventProxy::Register(registry);
    RandomTextEventRaiser::Register(registry);
    Game::Utilities::DestroyAfter::Register(registry);
}

}  // namespace TarnFramework::EventRaisers
