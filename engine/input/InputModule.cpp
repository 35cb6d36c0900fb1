#include "engine/input/InputModule.h"

#include <algorithm>

#include "engine/core/Errors.h"
#include "engine/core/Time.h"

namespace Engine::Input {

namespace {
// Room reserved up front: a level registers a few dozen handlers and a frame sees a few events.
constexpr std::size_t kReservedHandlers = 64;
constexpr std::size_t kReservedEvents = 16;
}  // namespace

InputModule::InputModule() {
    handlers_.reserve(kReservedHandlers);
    pending_.reserve(kReservedEvents);
    applying_.reserve(kReservedEvents);
    down_.reserve(kReservedEvents);
    pressesThisFrame_.reserve(kReservedEvents);
}
InputModule::~InputModule() = default;

InputModule& InputModule::Current() {
    auto* module = Runtime::Current().FindModule<InputModule>();
    if (!module) throw EngineError("input: the current runtime has no InputModule (add one with InputModule::Install)");
    return *module;
}

InputModule& InputModule::Install(Runtime& runtime) {
    if (auto* existing = runtime.FindModule<InputModule>()) return *existing;
    return runtime.AddModule(std::make_unique<InputModule>());
}

InputModule::HandlerId InputModule::Add(Kind kind, const Object* owner, FingerHandler handler) {
    if (!handler) throw EngineError("input: a finger handler must not be empty");
    const HandlerId id = nextId_++;
    auto entry = std::make_shared<Handler>();
    entry->id = id;
    entry->kind = kind;
    entry->owned = owner != nullptr;
    entry->owner = Handle<Object>(const_cast<Object*>(owner));
    entry->handler = std::move(handler);
    handlers_.push_back(std::move(entry));
    return id;
}

InputModule::HandlerId InputModule::AddFingerDown(FingerHandler handler) { return Add(Kind::Down, nullptr, std::move(handler)); }
InputModule::HandlerId InputModule::AddFingerDown(const Object& owner, FingerHandler handler) {
    return Add(Kind::Down, &owner, std::move(handler));
}
InputModule::HandlerId InputModule::AddFingerUp(FingerHandler handler) { return Add(Kind::Up, nullptr, std::move(handler)); }
InputModule::HandlerId InputModule::AddFingerUp(const Object& owner, FingerHandler handler) {
    return Add(Kind::Up, &owner, std::move(handler));
}

void InputModule::RemoveHandler(HandlerId id) {
    for (auto& h : handlers_)
        if (h->id == id) h->removed = true;
    Sweep();
}

void InputModule::Sweep() {
    if (notifying_ > 0) return;  // the walk's indices must hold; it sweeps when it ends
    std::erase_if(handlers_, [](const auto& h) { return h->removed; });
}

void InputModule::PushFingerDown(int id, float x, float y) { pending_.push_back({FingerEvent::Kind::Down, id, {x, y}}); }
void InputModule::PushFingerUp(int id, float x, float y) { pending_.push_back({FingerEvent::Kind::Up, id, {x, y}}); }
void InputModule::PushFingerMove(int id, float x, float y) { pending_.push_back({FingerEvent::Kind::Move, id, {x, y}}); }
void InputModule::PushReleaseAll() { pending_.push_back({FingerEvent::Kind::ReleaseAll, 0, {0, 0}}); }

void InputModule::ClaimFinger(int id, ClaimHandlers handlers) {
    for (Finger& f : down_)
        if (f.id == id && !f.claimed) {
            f.claimed = true;
            if (handlers.moved || handlers.lifted) claims_.emplace_back(id, std::move(handlers));
        }
}

bool InputModule::PointerHeld() const {
    return std::any_of(down_.begin(), down_.end(), [](const Finger& f) { return !f.claimed; });
}

bool InputModule::IsClaimed(int id) const {
    return std::any_of(down_.begin(), down_.end(), [id](const Finger& f) { return f.id == id && f.claimed; });
}

InputSource& InputModule::AddSource(std::unique_ptr<InputSource> source) {
    if (!source) throw EngineError("input: cannot add an empty input source");
    sources_.push_back(std::move(source));
    return *sources_.back();
}

void InputModule::DeliverInput() {
    // Called again from a handler, it would swap the buffer being walked: this frame's delivery is
    // already under way, so the call does nothing.
    if (delivering_) return;
    delivering_ = true;
    struct EndDelivery {
        InputModule& m;
        ~EndDelivery() {
            m.delivering_ = false;
            m.applying_.clear();  // also when a handler threw: its frame's events are not replayed
        }
    } endDelivery{*this};
    pressesThisFrame_.clear();
    for (auto& source : sources_) source->Collect(Time::FrameCount(), Time::UnscaledTime(), *this);
    // Handlers may push more (a test, say); those wait for the next frame. Swapping two buffers
    // keeps the room of both.
    applying_.swap(pending_);
    for (const FingerEvent& e : applying_) Apply(e);
}

void InputModule::Apply(const FingerEvent& event) {
    auto it = std::find_if(down_.begin(), down_.end(), [&](const Finger& f) { return f.id == event.id; });
    switch (event.kind) {
        case FingerEvent::Kind::Down: {
            if (it != down_.end()) return;  // already down: one notification per press
            Finger finger{event.id, event.screenPosition, event.screenPosition, Time::FrameCount()};
            down_.push_back(finger);
            pressesThisFrame_.push_back(event.screenPosition);
            Notify(Kind::Down, finger);
            return;
        }
        case FingerEvent::Kind::Up: {
            if (it == down_.end()) return;
            Finger finger = *it;
            finger.screenPosition = event.screenPosition;
            down_.erase(it);
            if (!finger.claimed) {
                Notify(Kind::Up, finger);
                return;
            }
            const auto claim = std::find_if(claims_.begin(), claims_.end(), [&](const auto& c) { return c.first == finger.id; });
            if (claim == claims_.end()) return;
            const FingerHandler lifted = std::move(claim->second.lifted);
            claims_.erase(claim);
            if (lifted) Tell("claimed finger's up", lifted, finger);
            return;
        }
        case FingerEvent::Kind::Move: {
            if (it == down_.end()) return;
            it->screenPosition = event.screenPosition;
            if (!it->claimed) return;
            const Finger finger = *it;
            for (const auto& [id, handlers] : claims_)
                if (id == finger.id && handlers.moved) {
                    const FingerHandler moved = handlers.moved;  // the handler may end the claim
                    Tell("claimed finger's move", moved, finger);
                    break;
                }
            return;
        }
        case FingerEvent::Kind::ReleaseAll: {
            // Each up removes the first finger; handlers cannot add fingers (their downs wait).
            while (!down_.empty()) {
                const Finger f = down_.front();
                Apply({FingerEvent::Kind::Up, f.id, f.screenPosition});
            }
            return;
        }
    }
}

void InputModule::Tell(const char* where, const FingerHandler& handler, const Finger& finger) {
    if (Runtime::HasCurrent())
        Runtime::Current().Guard(where, nullptr, [&] { handler(finger); });
    else
        handler(finger);
}

void InputModule::Notify(Kind kind, const Finger& finger) {
    // Index walk without a copy: handlers added while being told sit past `count` and wait for the
    // next change; removed ones are only flagged until the walk ends.
    const std::size_t count = handlers_.size();
    ++notifying_;
    struct EndWalk {
        InputModule& m;
        ~EndWalk() {
            --m.notifying_;
            m.Sweep();
        }
    } endWalk{*this};
    for (std::size_t i = 0; i < count; ++i) {
        const auto h = handlers_[i];  // the list may grow while it is told
        if (h->removed || h->kind != kind) continue;
        Object* owner = h->owner.Get();
        if (h->owned && !owner) {
            h->removed = true;  // its owner is gone
            continue;
        }
        const char* where = kind == Kind::Down ? "finger-down handler" : "finger-up handler";
        if (Runtime::HasCurrent())
            Runtime::Current().Guard(where, owner, [&] { h->handler(finger); });
        else
            h->handler(finger);
        // The interface took the finger: what lies under it hears nothing of it.
        if (kind == Kind::Down && IsClaimed(finger.id)) break;
    }
}

InputModule::HandlerId AddFingerDown(InputModule::FingerHandler handler) {
    return InputModule::Current().AddFingerDown(std::move(handler));
}
InputModule::HandlerId AddFingerDown(const Object& owner, InputModule::FingerHandler handler) {
    return InputModule::Current().AddFingerDown(owner, std::move(handler));
}
InputModule::HandlerId AddFingerUp(InputModule::FingerHandler handler) {
    return InputModule::Current().AddFingerUp(std::move(handler));
}
InputModule::HandlerId AddFingerUp(const Object& owner, InputModule::FingerHandler handler) {
    return InputModule::Current().AddFingerUp(owner, std::move(handler));
}
void RemoveFingerDown(InputModule::HandlerId id) {
    if (Runtime::HasCurrent())
        if (auto* m = Runtime::Current().FindModule<InputModule>()) m->RemoveHandler(id);
}
void RemoveFingerUp(InputModule::HandlerId id) { RemoveFingerDown(id); }
bool PointerHeld() { return InputModule::Current().PointerHeld(); }
VirtualJoystick& Joystick() { return InputModule::Current().Joystick(); }

}  // namespace Engine::Input
