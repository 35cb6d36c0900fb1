#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/core/Errors.h"

namespace Engine {

Scene::Scene(std::string name, int buildIndex) : Object(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() { roots_.clear(); }

Entity& Scene::CreateEntity(std::string name, Entity* parent) {
    std::unique_ptr<Entity> owned(new Entity(std::move(name), this));
    Entity& e = *owned;
    if (parent) {
        if (parent->GetScene() != this)
            throw EngineError("scene '" + Name() + "': parent '" + parent->Name() + "' belongs to another scene");
        e.transform_.parent_ = &parent->GetTransform();
        // A new child starts at its parent's pose, like any freshly made entity under a parent.
        parent->children_.push_back(std::move(owned));
    } else {
        roots_.push_back(std::move(owned));
    }
    e.RefreshActivation();
    return e;
}

Entity& Scene::RemakeEntity(std::unique_ptr<Entity> storage, std::string_view name) {
    if (!storage) return CreateEntity(std::string(name));
    storage->Renew(name, this);
    Entity& e = *storage;
    roots_.push_back(std::move(storage));
    e.RefreshActivation();
    return e;
}

std::vector<Entity*> Scene::RootEntities() const {
    std::vector<Entity*> out;
    out.reserve(roots_.size());
    for (const auto& r : roots_) out.push_back(r.get());
    return out;
}

namespace {
// Room for roots made in play (pieces let go of their parent) before the list has to grow.
constexpr std::size_t kSpareRoots = 64;
}  // namespace

void Scene::GoLive() {
    loaded_ = true;
    roots_.reserve(roots_.size() + kSpareRoots);
    for (std::size_t i = 0; i < roots_.size(); ++i) roots_[i]->RefreshActivation();
}

void Scene::TearDown() {
    unloading_ = true;
    for (std::size_t i = 0; i < roots_.size(); ++i) roots_[i]->RunTeardown();
    loaded_ = false;
    for (auto& root : roots_) Entity::FreeOrRecycle(std::move(root));
    roots_.clear();
}

void Scene::AdoptRoot(std::unique_ptr<Entity> entity) {
    entity->transform_.parent_ = nullptr;
    // Grown ahead of need, by at least the spare room, so pieces let go one by one seldom allocate.
    if (roots_.size() == roots_.capacity()) roots_.reserve(roots_.size() + std::max(kSpareRoots, roots_.size() / 2));
    roots_.push_back(std::move(entity));
}

std::unique_ptr<Entity> Scene::DetachRoot(Entity& entity) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](const auto& p) { return p.get() == &entity; });
    if (it == roots_.end()) throw EngineError("entity '" + entity.Name() + "' is not a root of scene '" + Name() + "'");
    std::unique_ptr<Entity> owned = std::move(*it);
    roots_.erase(it);
    return owned;
}

}  // namespace Engine
