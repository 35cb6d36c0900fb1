#pragma once
// Scene: a set of root entities, loaded by the SceneManager and owned by it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace Engine {

class Entity;

class Scene : public Object {
public:
    Scene(std::string name, int buildIndex);
    ~Scene() override;

    /// Position of the scene in the build list, or -1 for a scene made at run time.
    int BuildIndex() const { return buildIndex_; }
    /// True once the scene has been built and its entities activated.
    bool IsLoaded() const { return loaded_; }
    /// True while the scene's entities are being torn down by an unload.
    bool IsUnloading() const { return unloading_; }

    /// Creates a root entity (or a child of `parent`, which must be in this scene), active by default.
    Entity& CreateEntity(std::string name, Entity* parent = nullptr);
    /// Creates a root entity in the storage of a recycled one (see EntityRecycler): it is what
    /// CreateEntity(name) makes, with no components; null storage makes a new one.
    Entity& RemakeEntity(std::unique_ptr<Entity> storage, std::string_view name);
    /// Root entities in the scene's order.
    std::vector<Entity*> RootEntities() const;
    std::size_t RootCount() const { return roots_.size(); }

private:
    friend class SceneManager;
    friend class Entity;
    friend class Transform;
    friend class Runtime;

    void GoLive();
    void TearDown();
    void AdoptRoot(std::unique_ptr<Entity> entity);
    std::unique_ptr<Entity> DetachRoot(Entity& entity);

    int buildIndex_;
    bool loaded_ = false;
    bool unloading_ = false;
    std::vector<std::unique_ptr<Entity>> roots_;
};

}  // namespace Engine
