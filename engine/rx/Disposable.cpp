/*
 * Implements run-once cleanup handles, groups of them and their tie to an entity. Handles and
 * groups keep a disposed flag in shared state and set it before running an action, so a repeated
 * or nested Dispose returns early. AddTo stores a handle in the group held by the entity's
 * lifetime component, which disposes that group on destruction.
 */
#include "engine/rx/Disposable.h"

#include <utility>

#include "engine/core/Entity.h"
#include "engine/rx/Lifetime.h"

namespace Engine::Rx {

Disposable::Disposable(std::function<void()> onDispose) : state_(std::make_shared<State>()) {
    state_->onDispose = std::move(onDispose);
}

void Disposable::Dispose() const {
    if (!state_ || state_->disposed) return;
    state_->disposed = true;
    // Moved out first: the action may drop the last other copy of this handle.
    auto action = std::move(state_->onDispose);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    state_->onDispose = nullptr;
    if (action) action();
}

bool Disposable::IsDisposed() const { return !state_ || state_->disposed; }

const Disposable& Disposable::AddTo(Entity& entity) const {
    Rx::AddTo(*this, entity);
    return *this;
}

CompositeDisposable::CompositeDisposable() : state_(std::make_shared<State>()) {}

void CompositeDisposable::Add(Disposable disposable) const {
    if (state_->disposed) {
        disposable.Dispose();
        return;
    }
    state_->members.push_back(std::move(disposable));
}

// If A's action adds B, the first pass disposes A and the second B. The disposed flag is not
// touched, so Add keeps storing.
void CompositeDisposable::Clear() const {
    // Members disposed here may add new ones; keep going until none are left.
    while (!state_->members.empty()) {
        auto members = std::move(state_->members);
        state_->members.clear();
        for (const auto& d : members) d.Dispose();
    }
}

void CompositeDisposable::Dispose() const {
    if (state_->disposed) return;
    state_->disposed = true;
    auto members = std::move(state_->members);
    state_->members.clear();
    // One pass is enough: the flag is already set, so Add disposes newcomers instead of storing
    // them.
    for (const auto& d : members) d.Dispose();
}

bool CompositeDisposable::IsDisposed() const { return state_->disposed; }

std::size_t CompositeDisposable::Count() const { return state_->members.size(); }

Disposable CompositeDisposable::AsDisposable() const {
    const CompositeDisposable self = *this;
    return Disposable([self] { self.Dispose(); });
}

void AddTo(const Disposable& disposable, Entity& entity) { EntityLifetime::Of(entity).Bind(disposable); }

EntityLifetime::~EntityLifetime() { bound_.Dispose(); }

EntityLifetime& EntityLifetime::Of(Entity& entity) {
    if (auto* existing = entity.GetComponent<EntityLifetime>()) return *existing;
    return entity.AddComponent<EntityLifetime>();
}

void EntityLifetime::Bind(Disposable disposable) { bound_.Add(std::move(disposable)); }

// From here on Bind disposes newcomers at once, and the destructor's own Dispose finds the flag
// set and returns.
void EntityLifetime::OnDestroyed() { bound_.Dispose(); }

}  // namespace Engine::Rx
