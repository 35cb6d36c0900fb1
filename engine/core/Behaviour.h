#pragma once
// Behaviour: game code attached to an entity, with every lifecycle moment.
#include <functional>

#include "engine/core/Component.h"

namespace Engine {

class Collider;   // engine/physics
struct Collision;  // engine/physics
class Routine;

class Behaviour : public Component {
public:
    /// Runs `action` after `seconds` of game time (next frame for 0 or less); dropped if this
    /// behaviour is destroyed first. It still runs while the behaviour is inactive.
    void Invoke(double seconds, std::function<void()> action);
    /// Starts a routine resumed once per frame; it stops when this behaviour is deactivated or destroyed.
    void StartRoutine(Routine routine);

    /// Whether the first-frame moment has run.
    bool IsStarted() const { return started_; }
    /// Itself.
    Behaviour* AsBehaviour() final { return this; }

    // Moments dispatched by the runtime; public so that modules (physics, input) can deliver them.
    /// Once, before the first per-frame update (or physics step) after the first activation.
    virtual void OnFirstFrame() {}
    /// Once per rendered frame while active.
    virtual void OnFrame() {}
    /// Once per fixed physics step while active, before the step is simulated.
    virtual void OnPhysicsStep() {}
    virtual void OnTriggerBegin(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerEnd(Collider& /*other*/) {}
    virtual void OnCollisionBegin(const Collision& /*collision*/) {}
    virtual void OnCollisionStay(const Collision& /*collision*/) {}
    virtual void OnCollisionEnd(const Collision& /*collision*/) {}
    /// A pointer was pressed on one of the entity's own colliders.
    virtual void OnPointerPress() {}

private:
    friend class Runtime;
    void AfterActivated() override;
    void AfterDeactivated() override;

    bool started_ = false;
    std::size_t activeIndex_ = static_cast<std::size_t>(-1);  // slot in the runtime's active list
};

}  // namespace Engine
