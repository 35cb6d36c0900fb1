#pragma once
// Published<T>: the static instance a behaviour publishes when it is created or activated. Held by
// handle, so asking for it before any publication, or after the published object was destroyed, is a
// NotPublishedError naming the class instead of a dangling pointer.
#include <string>
#include <string_view>

#include "engine/core/Errors.h"
#include "engine/core/Object.h"

namespace GameAssets::Scripts {

template <class T>
class Published {
public:
    /// `className` names the instance in errors ("HapticController").
    explicit constexpr Published(std::string_view className) : className_(className) {}

    /// Makes `object` the instance; the latest publication wins.
    void Publish(T& object) { handle_ = Engine::Handle<T>(&object); }
    /// The published object; throws NotPublishedError when there is none alive.
    T& Get() const {
        if (T* t = handle_.Get()) return *t;
        const std::string name(className_);
        if (handle_.Empty())
            throw Engine::NotPublishedError(name + ".Instance: used before any " + name + " was published");
        throw Engine::NotPublishedError(name + ".Instance: the published " + name + " was destroyed");
    }
    /// Whether a published object is alive.
    bool Alive() const { return handle_.Alive(); }

private:
    std::string_view className_;
    Engine::Handle<T> handle_;
};

}  // namespace GameAssets::Scripts
