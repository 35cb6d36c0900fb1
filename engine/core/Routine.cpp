#include "engine/core/Routine.h"

#include "engine/core/Time.h"

namespace Engine {

std::suspend_always Routine::promise_type::await_transform(WaitSeconds w) {
    resumeAt = Time::GameTime() + w.seconds;
    waitTime = true;
    return {};
}

void Routine::Resume(double now) {
    if (Done()) return;
    promise_type& p = handle_.promise();
    if (p.waitTime && now + 1e-9 < p.resumeAt) return;
    p.waitTime = false;
    handle_.resume();
    if (p.error) std::rethrow_exception(std::exchange(p.error, nullptr));
}

}  // namespace Engine
