#include "engine/rx/Triggers.h"

#include <memory>
#include <unordered_map>

#include "engine/core/Entity.h"
#include "engine/rx/Lifetime.h"
#include "engine/rx/Subject.h"

namespace Engine::Rx {
namespace {
using ContactSubject = Subject<Handle<Collider>>;

// Keyed by entity id, which is never reused, so entries of several runtimes cannot mix.
std::unordered_map<std::uint64_t, std::shared_ptr<ContactSubject>>& Registry() {
    static std::unordered_map<std::uint64_t, std::shared_ptr<ContactSubject>> registry;
    return registry;
}

std::shared_ptr<ContactSubject> SubjectFor(Entity& entity) {
    auto& registry = Registry();
    auto it = registry.find(entity.Id());
    if (it != registry.end()) return it->second;
    auto subject = std::make_shared<ContactSubject>();
    registry.emplace(entity.Id(), subject);
    const std::uint64_t id = entity.Id();
    EntityLifetime::Of(entity).Bind(Disposable([id, subject] {
        Registry().erase(id);
        subject->OnCompleted();
    }));
    return subject;  // an entity already torn down gets a completed stream
}
}  // namespace

Observable<Handle<Collider>> ObserveTriggerBegin(Entity& entity) { return SubjectFor(entity)->AsObservable(); }

void NotifyTriggerBegin(const Entity& entity, Handle<Collider> other) {
    auto& registry = Registry();
    auto it = registry.find(entity.Id());
    if (it == registry.end()) return;
    auto subject = it->second;  // kept alive even if an observer destroys the entity at once
    subject->OnNext(other);
}

}  // namespace Engine::Rx
