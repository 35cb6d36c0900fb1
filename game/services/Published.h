#pragma once
// Published<T>: the static instance a behaviour publishes when it is created or activated. Held by
// handle, so asking for it before any publication, or after the published object was destroyed, is a
// NotPublishedError naming the class instead of a dangling pointer. The publication belongs to the
// current runtime's context: a second runtime (a tool, a test) neither sees nor replaces the first's.
#include <string>
#include <string_view>

#include "engine/core/Errors.h"
#include "engine/core/Object.h"
#include "engine/core/RuntimeContext.h"

namespace GameAssets::Scripts {

template <class T>
class Published {
public:
    /// `className` names the instance in errors ("HapticController").
    explicit constexpr Published(std::string_view className) : className_(className) {}

    /// Makes `object` the instance; the latest publication wins.
    void Publish(T& object) { Slot() = Engine::Handle<T>(&object); }
    /// The published object; throws NotPublishedError when there is none alive.
    T& Get() const {
        const Engine::Handle<T>& handle = Slot();
        if (T* t = handle.Get()) return *t;
        const std::string name(className_);
        if (handle.Empty())
            throw Engine::NotPublishedError(name + ".Instance: used before any " + name + " was published");
        throw Engine::NotPublishedError(name + ".Instance: the published " + name + " was destroyed");
    }
    /// Whether a published object is alive.
    bool Alive() const { return Slot().Alive(); }

private:
    struct Publication {
        Engine::Handle<T> handle;
    };
    /// The current run's publication (the context keeps it alive).
    static Engine::Handle<T>& Slot() { return Engine::CurrentContext().Part<Publication>()->handle; }

    std::string_view className_;
};

}  // namespace GameAssets::Scripts
