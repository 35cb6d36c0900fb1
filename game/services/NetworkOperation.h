#pragma once
// NetworkOperation<T>: the base of a network operation as an observable of T. Subscribers hear the
// operation's values, its failure or its completion through one subject; Process starts the work.
// The subject is shared with pending callbacks by weak reference, so a result that arrives after the
// operation was disposed or destroyed is dropped instead of touching it.
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>

#include "engine/core/Object.h"
#include "engine/rx/Disposable.h"
#include "engine/rx/Observable.h"
#include "engine/rx/Subject.h"

namespace GameAssets::Scripts::Network {

template <class T>
class NetworkOperation : public Engine::Rx::IObservable<T> {
public:
    ~NetworkOperation() override = default;
    NetworkOperation(const NetworkOperation&) = delete;
    NetworkOperation& operator=(const NetworkOperation&) = delete;

    /// The text form: the class's qualified name.
    virtual std::string ToString() const;
    /// Subscribes `observer` to the operation's signals. EngineError once the operation is disposed.
    Engine::Rx::Disposable Subscribe(Engine::Rx::Observer<T> observer) override {
        return requestSubject->Subscribe(std::move(observer));
    }
    /// The signals as a stream value; it stays safe after the operation is gone.
    Engine::Rx::Observable<T> AsObservable() const override { return requestSubject->AsObservable(); }
    /// Releases every subscriber without telling them; later results are dropped.
    virtual void Dispose() { requestSubject->Dispose(); }
    /// Starts the operation.
    virtual void Process() = 0;

    /// True once Dispose has run.
    bool IsDisposed() const { return requestSubject->IsDisposed(); }

protected:
    NetworkOperation() : requestSubject(std::make_shared<Engine::Rx::Subject<T>>()) {}

    /// Signals `data`, then completion.
    void RaiseOnSuccess(const T& data) { Succeed(requestSubject, data); }
    /// Signals the error; the completion that follows is ignored by the stopped subject.
    void RaiseOnFail(std::exception_ptr e) { Fail(requestSubject, e); }
    /// Signals `data` alone.
    void RaiseOnNext(const T& data) { Next(requestSubject, data); }

    using SubjectPtr = std::shared_ptr<Engine::Rx::Subject<T>>;
    /// The subject for callbacks that may outlive the operation.
    std::weak_ptr<Engine::Rx::Subject<T>> WeakSubject() const { return requestSubject; }

    // The same signals on a subject reached from a pending callback; nothing once disposed.
    static void Next(const SubjectPtr& subject, const T& data) {
        if (subject && !subject->IsDisposed()) subject->OnNext(data);
    }
    static void Succeed(const SubjectPtr& subject, const T& data) {
        if (!subject || subject->IsDisposed()) return;
        subject->OnNext(data);
        if (!subject->IsDisposed()) subject->OnCompleted();
    }
    static void Fail(const SubjectPtr& subject, std::exception_ptr e) {
        if (!subject || subject->IsDisposed()) return;
        subject->OnError(e);
        if (!subject->IsDisposed()) subject->OnCompleted();
    }

private:
    SubjectPtr requestSubject;
};

template <class T>
std::string NetworkOperation<T>::ToString() const {
    std::string name = Engine::detail::DemangledName(typeid(*this).name());
    for (std::size_t pos; (pos = name.find("::")) != std::string::npos;) name.replace(pos, 2, ".");
    return name;
}

}  // namespace GameAssets::Scripts::Network
