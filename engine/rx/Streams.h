#pragma once
// Streams driven by the main-thread scheduler of the current runtime: one-shot timers, a per-frame
// stream and value-change observation. All of them run in the frame-update phase (timers first,
// then every-frame actions); a failure thrown by an observer there is caught by the scheduler and
// handed to the runtime's unhandled-error handler, and the other pending actions still run.
#include <cstdint>
#include <functional>
#include <memory>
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

/// The same for a const member function, such as a getter.
template <class O, class V>
Observable<V> ObserveEveryValueChanged(Handle<O> target, V (O::*getter)() const) {
    return ObserveEveryValueChanged<O, V>(target, std::function<V(const O&)>([getter](const O& o) { return (o.*getter)(); }));
}

}  // namespace Engine::Rx
