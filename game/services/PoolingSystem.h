#pragma once
// PoolingSystem: ready-made, inactive copies of a few entity templates, handed out by template name.
// A copy is in use exactly while it is active in the hierarchy; deactivating it returns it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/EntityTemplate.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Entity.h"
#include "engine/core/Math.h"

namespace Engine {
class TypeRegistry;
}

namespace GameAssets::Scripts {

class PoolingSystem : public Engine::Behaviour {
public:
    /// One template and how many copies to make up front.
    struct PoolingItems {
        /// The template copies are made from; its name is the key callers use.
        Engine::Handle<Engine::EntityTemplate> template_;
        /// Copies made up front; 0 or negative means defaultPoolAmount.
        int amount = 0;

        /// The template, or null when unset or destroyed.
        Engine::EntityTemplate* Template() const { return template_.Get(); }
        /// The up-front count as set.
        int Amount() const { return amount; }
    };

    /// The pool most recently created; NotPublishedError when none is alive.
    static PoolingSystem* Instance();

    /// A free copy of the template named `itemType` (still inactive), a new one when all are in use
    /// and poolExpand is on, or null.
    Engine::Entity* GetPooledItem(std::string_view itemType);
    /// A copy from GetPooledItem, activated where it was last left; null when there is none.
    Engine::Entity* InstantiateItem(std::string_view itemType);
    /// The same, placed at a world position first.
    Engine::Entity* InstantiateItem(std::string_view itemType, const Engine::Vector3& itemPosition);
    /// The same, with a world rotation too.
    Engine::Entity* InstantiateItem(std::string_view itemType, const Engine::Vector3& itemPosition,
                                    const Engine::Quaternion& itemRotation);
    /// The same, then moved under `myParent` keeping the pose just set.
    Engine::Entity* InstantiateItem(std::string_view itemType, const Engine::Vector3& itemPosition,
                                    const Engine::Quaternion& itemRotation, Engine::Transform& myParent);
    /// After `duration` seconds, puts `myObject` back under the pool and deactivates it. Dropped if the
    /// pool's entity or `myObject` is destroyed first.
    void DestroyItem(Engine::Entity& myObject, float duration);

    /// Every copy made from entry `index` of poolingItems, in creation order (empty before the first frame).
    std::vector<Engine::Entity*> PooledItems(std::size_t index) const;

    /// Registers the class and its record with the type registry.
    static void Register(Engine::TypeRegistry& registry);

    /// Editor-set templates, in lookup order.
    std::vector<PoolingItems> poolingItems;
    /// Copies for an entry whose own amount is 0 or negative.
    int defaultPoolAmount = 10;
    /// Whether a request whose copies are all in use makes one more.
    bool poolExpand = true;

protected:
    void OnCreated() override;
    /// Builds the pools.
    void OnFirstFrame() override;

private:
    Engine::Entity* MakeCopy(std::size_t index);
    Engine::Entity* Activate(Engine::Entity* copy);

    // Built on the first frame: one list per entry of poolingItems, at the same index.
    std::vector<std::vector<Engine::Handle<Engine::Entity>>> pooledItems;
};

}  // namespace GameAssets::Scripts
