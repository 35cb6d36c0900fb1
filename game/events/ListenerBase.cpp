#include "game/events/ListenerBase.h"

#include <cmath>

#include "engine/core/Errors.h"
#include "engine/core/Runtime.h"

namespace Relay {

void DebuggableGameEventListener::ScheduleResponse(float seconds, std::function<void()> action) {
    if (!std::isfinite(seconds))
        throw Engine::EngineError(TypeName() + " '" + Name() + "': startDuration must be a finite number of seconds");
    // To the millisecond; no delay, the usual case, needs no rounding.
    const double delay = seconds == 0 ? 0.0 : std::round(static_cast<double>(seconds) * 1000.0) / 1000.0;
    Engine::Runtime::Current().GetScheduler().AfterFor(*this, delay, std::move(action));
}

}  // namespace Relay
