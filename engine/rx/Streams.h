#pragma once
// Streams driven by the main-thread scheduler of the current runtime: one-shot timers, a per-frame
// stream and value-change observation. All of them run in the frame-update phase (timers first,
// then every-frame actions); a failure thrown by an observer there is caught by the scheduler and
// handed to the runtime's unhandled-error handler, and the other pending actions still run.
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/core/Object.h"
#include "engine/rx/Observable.h"

namespace Engine::Rx {

/// A stream that emits once and completes: in the first frame after the one it was subscribed in
/// whose game time has reached subscription time + `seconds`. The duration is taken to milliseconds;
/// zero or negative fires in the next frame, never in the current one. Disposing cancels it.
Observable<Unit> Timer(double seconds);

/// A stream that emits the frame count once per frame, from the frame after it was subscribed.
Observable<std::uint64_t> EveryUpdate();

namespace detail {
/// Runs `tick` once per frame from the next frame until it returns false or the handle is disposed.
Disposable ScheduleEveryFrame(std::function<bool()> tick);
}  // namespace detail

/// Observes a property of `target`: delivers its value at subscription, then in every frame whose
/// value differs from the last one delivered; completes once the target is destroyed (at once if it
/// is already gone).
template <class O, class V>
Observable<V> ObserveEveryValueChanged(Handle<O> target, std::function<V(const O&)> property) {
    return Observable<V>([target, property](Observer<V> observer) -> Disposable {
        const O* object = target.Get();
        if (!object) {
            observer.Completed();
            return {};
        }
        auto last = std::make_shared<V>(property(*object));
        observer.Next(*last);
        return detail::ScheduleEveryFrame([target, property, observer, last] {
            const O* o = target.Get();
            if (!o) {
                observer.Completed();
                return false;
            }
            V now = property(*o);
            if (!(now == *last)) {
                *last = now;
                observer.Next(*last);
            }
            return true;
        });
    });
}

/// The same for a const getter of the target (or of one of its bases).
template <class O, class R, class B>
    requires std::is_base_of_v<B, O>
Observable<std::remove_cvref_t<R>> ObserveEveryValueChanged(Handle<O> target, R (B::*getter)() const) {
    using V = std::remove_cvref_t<R>;
    return ObserveEveryValueChanged<O, V>(target, std::function<V(const O&)>([getter](const O& o) { return V((o.*getter)()); }));
}

/// The same for an object at hand; it is held by handle, so it may be destroyed while observed.
template <class O, class R, class B>
    requires std::is_base_of_v<B, O> && std::is_base_of_v<Object, O>
Observable<std::remove_cvref_t<R>> ObserveEveryValueChanged(O& target, R (B::*getter)() const) {
    return ObserveEveryValueChanged(Handle<O>(target), getter);
}

}  // namespace Engine::Rx
