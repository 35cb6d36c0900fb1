#pragma once
// Component: something attached to an entity. It receives the lifecycle moments that every attached
// object needs (created, activated, deactivated, destroyed). Behaviour adds the per-frame moments.
#include <string>

#include "engine/core/Object.h"

namespace Engine {

class Behaviour;
class Entity;
class Transform;

class Component : public Object {
public:
    Component();
    ~Component() override;

    Entity& GetEntity() const { return *entity_; }
    Transform& GetTransform() const;

    /// A component's own switch; it is active when enabled and its entity is active in the hierarchy.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    /// True between its activated and deactivated moments.
    bool IsActiveAndEnabled() const { return active_; }
    /// True once its created moment has run.
    bool IsCreated() const { return created_; }
    /// This component as a behaviour, or null: a virtual call where a dynamic_cast would cost a string compare.
    virtual Behaviour* AsBehaviour() { return nullptr; }

protected:
    /// Once, the first time its entity is active in the hierarchy.
    virtual void OnCreated() {}
    /// Each time it becomes active; the first time right after OnCreated.
    virtual void OnActivated() {}
    /// Each time it stops being active, also when its active entity is destroyed.
    virtual void OnDeactivated() {}
    /// Once, when it is destroyed, if it was created.
    virtual void OnDestroyed() {}

private:
    friend class Entity;
    friend class Runtime;
    void RunCreated();
    void RunActivated();
    void RunDeactivated();
    void RunDestroyed();
    virtual void AfterActivated() {}
    virtual void AfterDeactivated() {}

    Entity* entity_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool active_ = false;
    bool destroyed_ = false;
};

}  // namespace Engine
