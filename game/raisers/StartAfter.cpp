#include "game/raisers/StartAfter.h"

#include "engine/reflect/TypeRegistry.h"
#include "engine/rx/Streams.h"

namespace Game::Utilities {

void StartAfter::OnFirstFrame() {
    // The subscription is not bound to this behaviour: destroying it does not stop the invocation.
    Engine::Rx::Timer(delay).Subscribe(
        [list = keptCallbackList_.Share()](const Engine::Rx::Unit&) { list.Get().Invoke(); });
}

void StartAfter::Register(Engine::TypeRegistry& r) {
    r.Component<StartAfter>("Game.Utilities.StartAfter")
        .Field("delay", &StartAfter::delay)
        .Field("callbackList", &StartAfter::callbackList);
}

}  // namespace Game::Utilities
