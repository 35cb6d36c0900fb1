#pragma once
// Disposable: a shared handle that ends something (a subscription, a timer) once. Copies share the
// same state, so any copy may dispose; dropping every copy does not dispose. CompositeDisposable
// gathers several and disposes them together.
#include <functional>
#include <memory>
#include <vector>

namespace Engine {
class Entity;
}

namespace Engine::Rx {

class Disposable {
public:
    /// An empty handle: disposing it does nothing and it reports itself disposed.
    Disposable() = default;
    /// A handle whose first Dispose runs `onDispose`.
    explicit Disposable(std::function<void()> onDispose);

    /// Runs the dispose action the first time; later calls do nothing.
    void Dispose() const;
    /// True once disposed, and for an empty handle.
    bool IsDisposed() const;
    /// Disposes this handle when `entity` is destroyed (not when it is deactivated); returns *this.
    const Disposable& AddTo(Entity& entity) const;

private:
    struct State {
        std::function<void()> onDispose;
        bool disposed = false;
    };
    std::shared_ptr<State> state_;
};

/// A group of disposables disposed together. Adding to a disposed group disposes the newcomer at once.
class CompositeDisposable {
public:
    CompositeDisposable();

    /// Keeps `disposable` for the group; a disposed group disposes it at once.
    void Add(Disposable disposable) const;
    /// Disposes every member, including ones added by a member's own dispose action.
    void Dispose() const;
    /// Disposes and forgets the members, but stays usable.
    void Clear() const;
    bool IsDisposed() const;
    /// Members kept now.
    std::size_t Count() const;
    /// A handle that disposes the whole group.
    Disposable AsDisposable() const;

private:
    struct State {
        std::vector<Disposable> members;
        bool disposed = false;
    };
    std::shared_ptr<State> state_;
};

/// Disposes `disposable` when `entity` is destroyed; an entity already being torn down disposes it at once.
void AddTo(const Disposable& disposable, Entity& entity);

}  // namespace Engine::Rx
