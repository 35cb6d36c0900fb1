/*
 * Keeps each entity's active state, and the moments of its components, in step with the tree above
 * it. RefreshActivation() derives the state from the entity's own flag, its parent and its scene,
 * runs the moments on a change and goes on to the children. Destruction has two stages:
 * RunTeardown() runs the moments while the entities still exist, and their owner frees or recycles
 * them afterwards. Moments run game code that can call back into the entity, so the loops read
 * sizes and flags afresh.
 */
#include "engine/core/Entity.h"

#include <algorithm>

#include "engine/core/Errors.h"
#include "engine/core/Scene.h"

namespace Engine {

namespace {
void PrepareTeardownLists();
}

Entity::Entity(std::string name, Scene* scene) : Object(std::move(name)), transform_(*this), scene_(scene) {
    PrepareTeardownLists();
}

Entity::~Entity() {
    // Children first, then components; their moments ran in RunTeardown.
    children_.clear();
    components_.clear();
}

// Every field has to return to its starting value here, so a field added to Entity needs a line
// too. Clearing the vectors keeps their capacity for the next use.
void Entity::Renew(std::string_view name, Scene* scene) {
    Reissue(name);
    transform_.parent_ = nullptr;
    transform_.localPosition_ = Vector3(0, 0, 0);
    transform_.localRotation_ = Quaternion(1, 0, 0, 0);
    transform_.localScale_ = Vector3(1, 1, 1);
    transform_.stamp_ = 0;
    transform_.ForgetWorld();
    scene_ = scene;
    tag_.assign(kUntagged);
    layer_ = 0;
    activeSelf_ = true;
    // Starts inactive, so that the next RefreshActivation() sees a change and runs the moments.
    activeInHierarchy_ = false;
    tornDown_ = false;
    components_.clear();
    children_.clear();
    recycler_ = nullptr;
}

// The moved components still point to this entity until Attach() gives them a new one.
void Entity::MoveComponentsTo(std::vector<std::unique_ptr<Component>>& into) {
    for (auto& c : components_) into.push_back(std::move(c));
    components_.clear();
}

void Entity::FreeOrRecycle(std::unique_ptr<Entity> entity) {
    // With no recycler, the entity is freed when the parameter goes out of scope.
    if (EntityRecycler* recycler = entity ? entity->recycler_ : nullptr) recycler->Recycle(std::move(entity));
}

std::unique_ptr<Entity> Entity::CreateDetached(std::string name) {
    return std::unique_ptr<Entity>(new Entity(std::move(name), nullptr));
}

void Entity::SetLayer(int layer) {
    if (layer < 0 || layer > 31)
        throw EngineError("entity '" + Name() + "': layer " + std::to_string(layer) + " is outside 0..31");
    layer_ = layer;
}

void Entity::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    RefreshActivation();
}

bool Entity::ParentChainActive() const {
    if (tornDown_ || !scene_ || !scene_->IsLoaded()) return false;
    const Transform* p = transform_.Parent();
    // The parent's flag already covers all its own ancestors, so one step up is enough. This
    // relies on parents being refreshed before their children.
    return p ? p->GetEntity().activeInHierarchy_ : true;
}

void Entity::RefreshActivation() {
    const bool should = activeSelf_ && ParentChainActive();
    // With no change here, nothing below can change either, since children depend on this flag.
    if (should == activeInHierarchy_) return;
    activeInHierarchy_ = should;
    // Index walks: a moment may add components or children, or change this entity's state again.
    if (should) {
        for (std::size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) {
            Component* c = components_[i].get();
            if (!c->created_) c->RunCreated();
            // Checked again because OnCreated may have disabled the component, deactivated the
            // entity, or already activated the component through SetEnabled(true).
            if (activeInHierarchy_ && c->enabled_ && !c->active_ && !c->destroyed_) c->RunActivated();
        }
    } else {
        for (std::size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (c->active_) c->RunDeactivated();
        }
    }
    // Each child reads this entity's flag as it is now, so if a moment above switched it back, the
    // children follow the latest state.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActivation();
}

void Entity::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    // The owner is set and the component listed before its moments run, so OnCreated can use
    // GetEntity() and look up its siblings.
    c->entity_ = this;
    components_.push_back(std::move(component));
    if (activeInHierarchy_) {
        c->RunCreated();
        if (activeInHierarchy_ && c->enabled_ && !c->active_) c->RunActivated();
    }
}

Component& Entity::AddComponent(std::unique_ptr<Component> component) {
    if (!component) throw EngineError("entity '" + Name() + "': cannot add an empty component");
    Component& ref = *component;
    Attach(std::move(component));
    return ref;
}

Entity& Entity::CreateChild(std::string name) {
    if (!scene_) throw EngineError("entity '" + Name() + "': templates cannot grow children at run time");
    return scene_->CreateEntity(std::move(name), this);
}

Entity* Entity::ParentEntity() const {
    const Transform* p = transform_.Parent();
    return p ? &p->GetEntity() : nullptr;
}

Entity* Entity::FindChild(std::string_view name) const {
    for (const auto& child : children_) {
        // A whole branch is searched before the next child: if the first child has a descendant
        // named "X" and the second child is itself "X", the descendant is returned.
        if (child->Name() == name) return child.get();
        if (Entity* e = child->FindChild(name)) return e;
    }
    return nullptr;
}

// Changes the pointers only. Activation also depends on the scene, so it has to be refreshed
// separately.
void Entity::SetSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& child : children_) child->SetSceneRecursive(scene);
}

namespace {
// Only lists the subtree, each parent before its children; RunTeardown() sets the flags.
void MarkTornDown(Entity& e, std::vector<Entity*>& order) {
    order.push_back(&e);
    for (std::size_t i = 0; i < e.ChildCount(); ++i) MarkTornDown(e.Child(i), order);
}

// Subtree lists of earlier teardowns, kept so destroying an entity does not allocate one each time.
// A teardown started from a moment of another takes a list of its own; a few lists are kept.
// Entities torn down after the spare lists are gone at the thread's end use fresh lists; the plain
// flag can still be read then.
constexpr std::size_t kSpareTeardownLists = 4;
thread_local bool spareTeardownListsClosed = false;
struct SpareTeardownLists {
    // Made with room for a subtree of kTeardownRoom, so the first teardowns in play allocate nothing.
    static constexpr std::size_t kTeardownRoom = 64;
    SpareTeardownLists() {
        lists.reserve(kSpareTeardownLists);
        for (std::size_t i = 0; i < kSpareTeardownLists; ++i) lists.emplace_back().reserve(kTeardownRoom);
    }
    ~SpareTeardownLists() { spareTeardownListsClosed = true; }
    std::vector<std::vector<Entity*>> lists;
};
thread_local SpareTeardownLists spareTeardownLists;

// Makes the thread's spare lists with its first entity (a level load), not at its first teardown.
void PrepareTeardownLists() {
    // Touching the thread-local object is what constructs it; the size itself is not used.
    if (!spareTeardownListsClosed) (void)spareTeardownLists.lists.size();
}

std::vector<Entity*> TakeTeardownList() {
    // An empty list works as well; it just allocates as it grows.
    if (spareTeardownListsClosed || spareTeardownLists.lists.empty()) return {};
    std::vector<Entity*> list = std::move(spareTeardownLists.lists.back());
    spareTeardownLists.lists.pop_back();
    return list;
}

void ReturnTeardownList(std::vector<Entity*>&& list) {
    if (spareTeardownListsClosed) return;
    auto& lists = spareTeardownLists.lists;
    // Five nested teardowns take the four spare lists and one fresh one; the fifth to come back
    // finds four kept and is freed by its caller.
    if (lists.size() >= kSpareTeardownLists) return;
    if (lists.capacity() == 0) lists.reserve(kSpareTeardownLists);
    list.clear();
    lists.push_back(std::move(list));
}
}  // namespace

void Entity::RunTeardown() {
    // A moment may destroy the same entity again; the second call then does nothing.
    if (tornDown_) return;
    // The list holds plain pointers, so the entities in it must stay alive until this returns.
    std::vector<Entity*> subtree = TakeTeardownList();
    MarkTornDown(*this, subtree);
    // All are marked before any moment runs, so SetActive(true) from a moment cannot bring part of
    // the subtree back to life.
    for (Entity* e : subtree) e->tornDown_ = true;
    // Deactivated moments for the whole subtree first, parents before children, then destroyed moments.
    for (Entity* e : subtree) {
        if (!e->activeInHierarchy_) continue;
        // Cleared first, so SetEnabled(true) in a deactivated moment cannot activate a component
        // again.
        e->activeInHierarchy_ = false;
        for (std::size_t i = 0; i < e->components_.size(); ++i)
            if (e->components_[i]->active_) e->components_[i]->RunDeactivated();
    }
    for (Entity* e : subtree)
        for (std::size_t i = 0; i < e->components_.size(); ++i) {
            Component* c = e->components_[i].get();
            // A component whose entity was never active has no created moment behind it, so it
            // gets no destroyed moment.
            if (c->created_ && !c->destroyed_) c->RunDestroyed();
        }
    ReturnTeardownList(std::move(subtree));
}

// Moves ownership only: the child's parent link and scene stay as they were, and no moments run.
std::unique_ptr<Entity> Entity::DetachChild(Entity& child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& p) { return p.get() == &child; });
    if (it == children_.end()) throw EngineError("entity '" + child.Name() + "' is not a child of '" + Name() + "'");
    std::unique_ptr<Entity> owned = std::move(*it);
    children_.erase(it);
    return owned;
}

std::unique_ptr<Component> Entity::DetachComponent(Component& component) {
    auto it = std::find_if(components_.begin(), components_.end(),
                           [&](const auto& p) { return p.get() == &component; });
    // Unlike DetachChild(), a component that is not attached here gives null instead of an
    // exception.
    if (it == components_.end()) return nullptr;
    std::unique_ptr<Component> owned = std::move(*it);
    components_.erase(it);
    return owned;
}

}  // namespace Engine
