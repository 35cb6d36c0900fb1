#pragma once
// InputModule: the runtime module that delivers finger downs and ups at the start of each frame,
// in the order they happened, to every registered handler, and keeps the primary pointer's held state.
// The pointer is held while any finger (touch, mouse button or key) is down and not claimed by the
// interface.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/input/Finger.h"
#include "engine/input/InputSource.h"
#include "engine/input/VirtualJoystick.h"

namespace Engine::Input {

class InputModule final : public RuntimeModule {
public:
    using FingerHandler = std::function<void(const Finger&)>;
    using HandlerId = std::uint64_t;

    InputModule();
    ~InputModule() override;

    /// The module of the current runtime; throws EngineError when none was added.
    static InputModule& Current();
    /// Adds an InputModule to `runtime` unless it has one. Call it while no frame is running.
    static InputModule& Install(Runtime& runtime);

    // Handlers, told in the order they were added. One added while a change is being delivered is
    // first told of the next change; one removed is not told again. A handler with an owner is
    // dropped once the owner is destroyed.
    HandlerId AddFingerDown(FingerHandler handler);
    HandlerId AddFingerDown(const Object& owner, FingerHandler handler);
    HandlerId AddFingerUp(FingerHandler handler);
    HandlerId AddFingerUp(const Object& owner, FingerHandler handler);
    /// Removes a finger-down or finger-up handler; unknown ids are ignored.
    void RemoveHandler(HandlerId id);
    void RemoveFingerDown(HandlerId id) { RemoveHandler(id); }
    void RemoveFingerUp(HandlerId id) { RemoveHandler(id); }

    // What the window (or a test) feeds; delivered at the start of the next frame.
    /// A finger went down; a second down for a finger that is already down is ignored.
    void PushFingerDown(int id, float x, float y);
    /// A finger was lifted; an up for a finger that is not down is ignored.
    void PushFingerUp(int id, float x, float y);
    /// A finger that is down moved (no notification; its position is updated).
    void PushFingerMove(int id, float x, float y);
    /// Lifts every finger that is down (the window lost focus).
    void PushReleaseAll();

    /// Adds a source asked for changes at the start of every frame.
    InputSource& AddSource(std::unique_ptr<InputSource> source);

    /// What the interface hears of a finger it took: its moves and its up (either may be empty).
    struct ClaimHandlers {
        FingerHandler moved;
        FingerHandler lifted;
    };
    /// Takes a finger that is down for the interface: handlers not yet told of its down are not told,
    /// no handler is told of its up, and it stops holding the pointer; only `handlers` hear of it
    /// from then on. Unknown ids are ignored.
    void ClaimFinger(int id, ClaimHandlers handlers = {});

    /// Whether the primary pointer is held: at least one finger is down and not claimed.
    bool PointerHeld() const;
    /// The fingers down now, in the order they went down (claimed ones too).
    const std::vector<Finger>& Fingers() const { return down_; }
    /// Where fingers went down in this frame, in order (for the pointer-press ray).
    const std::vector<Vector2>& PressesThisFrame() const { return pressesThisFrame_; }
    VirtualJoystick& Joystick() { return joystick_; }

    void DeliverInput() override;

private:
    enum class Kind { Down, Up };
    struct Handler {
        HandlerId id;
        Kind kind;
        bool owned;
        Handle<Object> owner;
        FingerHandler handler;
        bool removed = false;
    };
    HandlerId Add(Kind kind, const Object* owner, FingerHandler handler);
    void Notify(Kind kind, const Finger& finger);
    /// Calls one handler, guarded like the notifications.
    static void Tell(const char* where, const FingerHandler& handler, const Finger& finger);
    void Apply(const FingerEvent& event);
    bool IsClaimed(int id) const;

    /// Drops removed handlers, unless a delivery is walking the list.
    void Sweep();

    std::vector<std::shared_ptr<Handler>> handlers_;
    std::vector<std::unique_ptr<InputSource>> sources_;
    std::vector<FingerEvent> pending_;
    std::vector<FingerEvent> applying_;  // this frame's events; swapped with pending_ to keep both buffers
    int notifying_ = 0;                  // nesting depth of walks over handlers_
    bool delivering_ = false;            // applying_ is being walked
    std::vector<Finger> down_;
    std::vector<std::pair<int, ClaimHandlers>> claims_;  // by finger id, for claimed fingers only
    std::vector<Vector2> pressesThisFrame_;
    VirtualJoystick joystick_;
    HandlerId nextId_ = 1;
};

// The touch library's global operations, on the current runtime's module.
InputModule::HandlerId AddFingerDown(InputModule::FingerHandler handler);
InputModule::HandlerId AddFingerDown(const Object& owner, InputModule::FingerHandler handler);
InputModule::HandlerId AddFingerUp(InputModule::FingerHandler handler);
InputModule::HandlerId AddFingerUp(const Object& owner, InputModule::FingerHandler handler);
void RemoveFingerDown(InputModule::HandlerId id);
void RemoveFingerUp(InputModule::HandlerId id);
/// Whether the primary pointer is held (on a touch screen: whether a finger is on the screen).
bool PointerHeld();
VirtualJoystick& Joystick();

}  // namespace Engine::Input
