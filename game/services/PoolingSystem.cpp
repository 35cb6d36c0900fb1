/*
 * Builds inactive copies of each template on the first frame and lends them out by template name.
 * The InstantiateItem overloads take a copy from GetPooledItem, place it and activate it last;
 * DestroyItem parks it again after a delay. No separate record of use is kept, as the active state
 * of a copy is the record. The lists hold handles, so a copy destroyed elsewhere reads as null.
 */
#include "game/services/PoolingSystem.h"

#include "engine/core/Errors.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/rx/Disposable.h"
#include "engine/rx/Streams.h"
#include "game/services/Published.h"

namespace GameAssets::Scripts {
namespace {
Published<PoolingSystem>& Slot() {
    static Published<PoolingSystem> slot("PoolingSystem");
    return slot;
}
}  // namespace

PoolingSystem* PoolingSystem::Instance() { return &Slot().Get(); }

// Published before the pools exist: until the first frame has built them, Instance works but
// GetPooledItem returns null.
void PoolingSystem::OnCreated() { Slot().Publish(*this); }

void PoolingSystem::OnFirstFrame() {
    // Sized before the loop because MakeCopy appends to the list at the same index.
    pooledItems.assign(poolingItems.size(), {});
    for (std::size_t i = 0; i < poolingItems.size(); ++i) {
        int n = poolingItems[i].amount;
        // An amount of 0 or -5 becomes 10 with the initial default. If the default is not positive
        // either, the entry starts with no copies.
        if (n <= 0) n = defaultPoolAmount;
        for (int k = 0; k < n; ++k) MakeCopy(i);
    }
}

Engine::Entity* PoolingSystem::MakeCopy(std::size_t index) {
    const Engine::EntityTemplate* tpl = poolingItems[index].Template();
    // Thrown during the first frame, this ends the building, and later entries keep empty lists.
    if (!tpl)
        throw Engine::MissingReferenceError("PoolingSystem '" + GetEntity().Name() + "': poolingItems[" +
                                            std::to_string(index) + "].template is unset or destroyed");
    Engine::Scene* scene = GetEntity().GetScene();
    if (!scene) throw Engine::EngineError("PoolingSystem '" + GetEntity().Name() + "': its entity is in no scene");
    Engine::Entity& copy = tpl->Instantiate(*scene);
    // An active copy would count as in use and not be handed out.
    copy.SetActive(false);
    pooledItems[index].emplace_back(&copy);
    copy.GetTransform().SetParent(&GetTransform(), true);
    return &copy;
}

// Being free is judged by the hierarchy, so a copy under an inactive parent counts as free even if
// its own flag is on.
Engine::Entity* PoolingSystem::GetPooledItem(std::string_view itemType) {
    // The second bound covers calls before the first frame and entries added after it, which have
    // no list yet.
    for (std::size_t i = 0; i < poolingItems.size() && i < pooledItems.size(); ++i) {
        const Engine::EntityTemplate* tpl = poolingItems[i].Template();
        // The first entry with a matching name settles the request; a later entry with the same
        // name is not reached.
        if (!tpl || tpl->Name() != itemType) continue;
        // A copy destroyed by other code cannot be handed out; it is skipped, never dereferenced.
        for (const auto& handle : pooledItems[i])
            if (Engine::Entity* copy = handle.Get(); copy && !copy->ActiveInHierarchy()) return copy;
        // With three copies all active, a fourth request makes a fourth copy. It stays in the list
        // for reuse, so the pool grows and does not shrink back.
        return poolExpand ? MakeCopy(i) : nullptr;
    }
    return nullptr;
}

// Called after placement, so whatever runs on activation finds the copy at its new pose.
Engine::Entity* PoolingSystem::Activate(Engine::Entity* copy) {
    if (copy) copy->SetActive(true);
    return copy;
}

Engine::Entity* PoolingSystem::InstantiateItem(std::string_view itemType) { return Activate(GetPooledItem(itemType)); }

Engine::Entity* PoolingSystem::InstantiateItem(std::string_view itemType, const Engine::Vector3& itemPosition) {
    Engine::Entity* copy = GetPooledItem(itemType);
    if (copy) copy->GetTransform().SetPosition(itemPosition);
    return Activate(copy);
}

Engine::Entity* PoolingSystem::InstantiateItem(std::string_view itemType, const Engine::Vector3& itemPosition,
                                               const Engine::Quaternion& itemRotation) {
    Engine::Entity* copy = GetPooledItem(itemType);
    if (copy) {
        copy->GetTransform().SetPosition(itemPosition);
        copy->GetTransform().SetRotation(itemRotation);
    }
    return Activate(copy);
}

Engine::Entity* PoolingSystem::InstantiateItem(std::string_view itemType, const Engine::Vector3& itemPosition,
                                               const Engine::Quaternion& itemRotation, Engine::Transform& myParent) {
    Engine::Entity* copy = GetPooledItem(itemType);
    if (copy) {
        copy->GetTransform().SetPosition(itemPosition);
        copy->GetTransform().SetRotation(itemRotation);
        // Only the parent changes; the handle stays in pooledItems, so the copy can be found again
        // once it is inactive.
        copy->GetTransform().SetParent(&myParent, true);
    }
    return Activate(copy);
}

// The timer holds handles because either object may be gone when it fires. An entity that did not
// come from this pool is parked here too, but is not added to pooledItems and so is not lent out.
void PoolingSystem::DestroyItem(Engine::Entity& myObject, float duration) {
    const Engine::Handle<PoolingSystem> self(this);
    const Engine::Handle<Engine::Entity> target(&myObject);
    Engine::Rx::Timer(duration)
        .Subscribe([self, target](const Engine::Rx::Unit&) {
            PoolingSystem* pool = self.Get();
            Engine::Entity* object = target.Get();
            if (!pool || !object) return;
            object->GetTransform().SetParent(&pool->GetTransform(), true);
            object->SetActive(false);
        })
        .AddTo(GetEntity());
}

// Destroyed copies appear as null, which keeps positions stable; an index past the lists gives an
// empty result.
std::vector<Engine::Entity*> PoolingSystem::PooledItems(std::size_t index) const {
    std::vector<Engine::Entity*> out;
    if (index < pooledItems.size())
        for (const auto& h : pooledItems[index]) out.push_back(h.Get());
    return out;
}

void PoolingSystem::Register(Engine::TypeRegistry& r) {
    // The member is template_ because template is a C++ keyword; content uses the name without the
    // underscore.
    r.Record<PoolingItems>("GameAssets.Scripts.PoolingSystem.PoolingItems")
        .Field("template", &PoolingItems::template_)
        .Field("amount", &PoolingItems::amount);
    r.Component<PoolingSystem>("GameAssets.Scripts.PoolingSystem")
        .Base<Engine::Behaviour>()
        .Field("poolingItems", &PoolingSystem::poolingItems)
        .Field("defaultPoolAmount", &PoolingSystem::defaultPoolAmount)
        .Field("poolExpand", &PoolingSystem::poolExpand);
}

}  // namespace GameAssets::Scripts
