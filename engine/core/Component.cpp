/*
 * Each lifecycle step sets the component's flag first and then calls its virtual hook, through the
 * runtime's Guard when there is a current runtime and directly otherwise. Entity runs these steps
 * as its own state changes; SetEnabled() runs them for a component switched while its entity is
 * active.
 */
#include "engine/core/Component.h"

#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"

namespace Engine {
namespace {
template <class F>
void Call(const char* where, const Object* who, F&& fn) {
    if (Runtime::HasCurrent())
        Runtime::Current().Guard(where, who, fn);
    else
        fn();
}
}  // namespace

Component::Component() = default;
Component::~Component() = default;

Transform& Component::GetTransform() const { return entity_->GetTransform(); }

void Component::SetEnabled(bool enabled) {
    enabled_ = enabled;
    // Until then only the flag is kept; Entity reads it when it activates its components.
    if (!entity_ || !entity_->ActiveInHierarchy() || !created_ || destroyed_) return;
    if (enabled && !active_)
        RunActivated();
    else if (!enabled && active_)
        RunDeactivated();
}

void Component::RunCreated() {
    created_ = true;
    Call("created", this, [this] { OnCreated(); });
}

void Component::RunActivated() {
    // Set before the hook, so SetEnabled(false) inside OnActivated finds an active component and
    // deactivates it at once.
    active_ = true;
    AfterActivated();
    Call("activated", this, [this] { OnActivated(); });
}

void Component::RunDeactivated() {
    active_ = false;
    AfterDeactivated();
    Call("deactivated", this, [this] { OnDeactivated(); });
}

void Component::RunDestroyed() {
    destroyed_ = true;
    Call("destroyed", this, [this] { OnDestroyed(); });
}

}  // namespace Engine
