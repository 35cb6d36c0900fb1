/*
 * Passes timers and routines to the current runtime's scheduler, and tells that runtime when a
 * behaviour becomes active or inactive.
 */
#include "engine/core/Behaviour.h"

#include "engine/core/Runtime.h"

namespace Engine {

void Behaviour::Invoke(double seconds, std::function<void()> action) {
    Runtime::Current().GetScheduler().AfterFor(*this, seconds, std::move(action));
}

void Behaviour::StartRoutine(Routine routine) {
    Runtime::Current().GetScheduler().StartRoutine(this, std::move(routine));
}

void Behaviour::AfterActivated() {
    // A component can also be activated with no current runtime; there is then nobody to tell.
    if (Runtime::HasCurrent()) Runtime::Current().OnBehaviourActivated(*this);
}

void Behaviour::AfterDeactivated() {
    if (Runtime::HasCurrent()) Runtime::Current().OnBehaviourDeactivated(*this);
}

}  // namespace Engine
