#include "engine/rx/Triggers.h"

#include <memory>
#include <unordered_map>

#include "engine/core/Entity.h"
#include "engine/core/RuntimeContext.h"
#include "engine/rx/Lifetime.h"
#include "engine/rx/Subject.h"

namespace Engine::Rx {
namespace {
using ContactSubject = Subject<Handle<Collider>>;

// The streams of one run, keyed by entity id (never reused).
struct TriggerStreams {
    std::unordered_map<std::uint64_t, std::shared_ptr<ContactSubject>> byEntity;
};

std::shared_ptr<TriggerStreams> Streams() { return CurrentContext().Part<TriggerStreams>(); }

std::shared_ptr<ContactSubject> SubjectFor(Entity& entity) {
    const std::shared_ptr<TriggerStreams> streams = Streams();
    auto it = streams->byEntity.find(entity.Id());
    if (it != streams->byEntity.end()) return it->second;
    auto subject = std::make_shared<ContactSubject>();
    streams->byEntity.emplace(entity.Id(), subject);
    const std::uint64_t id = entity.Id();
    // The entry leaves the run that made it, whichever runtime is current when the entity goes.
    EntityLifetime::Of(entity).Bind(Disposable([id, subject, weak = std::weak_ptr<TriggerStreams>(streams)] {
        if (const auto owner = weak.lock()) owner->byEntity.erase(id);
        subject->OnCompleted();
    }));
    return subject;  // an entity already torn down gets a completed stream
}
}  // namespace

Observable<Handle<Collider>> ObserveTriggerBegin(Entity& entity) { return SubjectFor(entity)->AsObservable(); }

void NotifyTriggerBegin(const Entity& entity, Handle<Collider> other) {
    const std::shared_ptr<TriggerStreams> streams = Streams();
    auto it = streams->byEntity.find(entity.Id());
    if (it == streams->byEntity.end()) return;
    auto subject = it->second;  // kept alive even if an observer destroys the entity at once
    subject->OnNext(other);
}

}  // namespace Engine::Rx
