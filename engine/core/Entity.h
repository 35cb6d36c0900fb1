#pragma once
// Entity: a scene object with a transform, a tag, a physics layer, an active flag and components.
// An entity owns its components and its child entities; a scene owns its root entities.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace Engine {

class Entity;
class Scene;

/// Takes destroyed entities back instead of freeing them, to make later ones in their storage (a pool
/// of cut pieces, say). An entity is handed to its recycler when destroyed as a root or when its scene
/// unloads, after its teardown moments, with its components still attached.
class EntityRecycler {
public:
    virtual void Recycle(std::unique_ptr<Entity> entity) = 0;

protected:
    ~EntityRecycler() = default;
};

class Entity : public Object {
public:
    /// Tag of an entity that has been given none.
    static constexpr std::string_view kUntagged = "Untagged";

    ~Entity() override;

    /// Makes an entity kept outside every scene, such as a template from which copies are made.
    /// It is never active; its components' moments never run.
    static std::unique_ptr<Entity> CreateDetached(std::string name);

    Transform& GetTransform() { return transform_; }
    const Transform& GetTransform() const { return transform_; }
    /// The scene the entity lives in; null for a template kept outside every scene.
    Scene* GetScene() const { return scene_; }

    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    /// Physics layer, 0 to 31.
    int Layer() const { return layer_; }
    void SetLayer(int layer);

    bool ActiveSelf() const { return activeSelf_; }
    /// Active itself, every ancestor active, and its scene loaded.
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    /// Attaches a new component. On an entity active in a loaded scene its created and activated
    /// moments run before this returns; otherwise they wait for the entity's first activation.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        Attach(std::move(owned));
        return ref;
    }
    /// Attaches a component made elsewhere (by the content loader, for instance).
    Component& AddComponent(std::unique_ptr<Component> component);
    /// Makes room for `count` components in all, so attaching them does not grow the list step by step.
    void ReserveComponents(std::size_t count) { components_.reserve(count); }
    /// Room for `count` children, so that parenting one to it later (in play) does not grow the list.
    void ReserveChildren(std::size_t count) { children_.reserve(count); }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            // A final class has no subclasses: its exact type is the whole test, far cheaper than a cast.
            if constexpr (std::is_final_v<T>) {
                if (typeid(*c) == typeid(T)) return static_cast<T*>(c.get());
            } else if (auto* t = dynamic_cast<T*>(c.get())) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    /// This entity's component of type T, or the nearest ancestor's.
    template <class T>
    T* GetComponentInParent() const {
        for (const Entity* e = this; e; e = e->ParentEntity())
            if (T* t = e->GetComponent<T>()) return t;
        return nullptr;
    }
    /// This entity's or a descendant's component of type T, depth first; inactive ones only if asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || activeInHierarchy_)
            if (T* t = GetComponent<T>()) return t;
        for (std::size_t i = 0; i < children_.size(); ++i)
            if (T* t = children_[i]->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    /// Where the entity goes when destroyed as a root (or its scene unloads); null frees it. The
    /// recycler must outlive the entity.
    void SetRecycler(EntityRecycler* recycler) { recycler_ = recycler; }
    /// For recyclers: moves the components, in order, to the end of `into`, keeping the list's storage.
    void MoveComponentsTo(std::vector<std::unique_ptr<Component>>& into);

    /// Creates a child entity, active by default, at the parent's pose.
    Entity& CreateChild(std::string name);
    Entity* ParentEntity() const;
    std::size_t ChildCount() const { return children_.size(); }
    Entity& Child(std::size_t index) const { return *children_.at(index); }
    /// Finds a descendant by name, depth first (this entity excluded).
    Entity* FindChild(std::string_view name) const;

private:
    friend class Scene;
    friend class Transform;
    friend class Runtime;
    Entity(std::string name, Scene* scene);
    /// Makes a recycled entity what a new one of that name in `scene` is, keeping its lists' storage.
    void Renew(std::string_view name, Scene* scene);
    /// Frees an entity that has left its scene, or hands it to its recycler.
    static void FreeOrRecycle(std::unique_ptr<Entity> entity);

    void Attach(std::unique_ptr<Component> component);
    /// Recomputes active-in-hierarchy for this subtree and runs the moments that follow.
    void RefreshActivation();
    void SetSceneRecursive(Scene* scene);
    /// Deactivated moments, then destroyed moments, for the whole subtree.
    void RunTeardown();
    std::unique_ptr<Entity> DetachChild(Entity& child);
    std::unique_ptr<Component> DetachComponent(Component& component);
    bool ParentChainActive() const;

    Transform transform_;
    Scene* scene_;
    std::string tag_{kUntagged};
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool tornDown_ = false;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<Entity>> children_;
    EntityRecycler* recycler_ = nullptr;
};

}  // namespace Engine
