#pragma once
// Remake: objects made again in the storage of kept ones, for pools of what is made and destroyed in
// play (cut pieces and their components).
#include <memory>
#include <new>
#include <utility>

namespace Engine {

/// A T made in the storage of `storage` (whose object is destroyed first), or a new one when it is
/// null: either way exactly what T's constructor makes. `storage` must hold a T itself, not a subclass.
template <class T, class... Args>
std::unique_ptr<T> Remake(std::unique_ptr<T> storage, Args&&... args) {
    if (!storage) return std::make_unique<T>(std::forward<Args>(args)...);
    T* p = storage.release();
    std::destroy_at(p);
    try {
        return std::unique_ptr<T>(std::construct_at(p, std::forward<Args>(args)...));
    } catch (...) {
        ::operator delete(p);
        throw;
    }
}

}  // namespace Engine
