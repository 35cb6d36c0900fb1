#pragma once
// Object: the base of everything that has a name, an id and can be destroyed (entities,
// components, assets, scenes). Handle<T>: a weak reference that knows whether its object still exists.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace Engine {

class Object;

namespace detail {
/// One entry of an object table: the object in the slot and the slot's current generation. A slot
/// never moves and is never freed, so a handle points at it directly: a look-up is one read, and a
/// handle resolves the same whichever runtime is current.
struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};
/// The slots of one runtime's objects (engine/core/ObjectTable.h).
class ObjectTable;
/// The slot every empty handle points at: it holds no object, and its generation never matches an
/// empty handle's 0.
extern const Slot emptySlot;
/// Objects destroyed since start, in every runtime; Object.cpp counts every destruction.
extern std::uint64_t destroyedCount;
std::string DemangledName(const char* mangled);
}  // namespace detail

class Object {
public:
    Object();
    explicit Object(std::string name);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    /// The object's display name.
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    /// A process-unique id, never reused.
    std::uint64_t Id() const { return id_; }
    /// The unqualified C++ type name of the most-derived class, for messages.
    std::string TypeName() const;

    // The object's slot; handles compare against it.
    const detail::Slot* SlotRecord() const { return slot_; }
    std::uint32_t SlotGeneration() const { return generation_; }

private:
    std::string name_;
    std::uint64_t id_;
    detail::ObjectTable* table_;  // the table of the runtime current at construction
    detail::Slot* slot_;
    std::uint32_t generation_;
};

/// A weak reference. Cheap to copy; Get() returns null once the object is gone; an empty handle means "none".
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* object) {  // NOLINT: implicit on purpose, a pointer is the natural way to make one
        if (object) {
            slot_ = object->SlotRecord();
            generation_ = object->SlotGeneration();
        }
    }
    Handle(T& object) : Handle(&object) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Handle(const Handle<U>& other) : slot_(other.RawSlot()), generation_(other.RawGeneration()) {}

    /// The object, or null when the handle is empty or the object was destroyed.
    T* Get() const { return slot_->generation == generation_ ? static_cast<T*>(slot_->object) : nullptr; }
    /// True while the object exists: a slot's generation moves on when its object is destroyed.
    bool Alive() const { return slot_->generation == generation_; }
    explicit operator bool() const { return Alive(); }
    /// True when the handle was never set (as opposed to set to an object now destroyed).
    bool Empty() const { return generation_ == 0; }
    void Reset() {
        slot_ = &detail::emptySlot;
        generation_ = 0;
    }

    friend bool operator==(const Handle& a, const Handle& b) {
        return a.slot_ == b.slot_ && a.generation_ == b.generation_;
    }

    const detail::Slot* RawSlot() const { return slot_; }
    std::uint32_t RawGeneration() const { return generation_; }

private:
    const detail::Slot* slot_ = &detail::emptySlot;
    std::uint32_t generation_ = 0;  // 0 = empty; live slots start at generation 1
};

/// How many engine objects have been destroyed so far, in every runtime (a listener may belong to
/// any). While it reads the same, every object seen alive at the earlier read is still alive, so a
/// walk over many handles can check them once.
inline std::uint64_t DestroyedCount() { return detail::destroyedCount; }

/// Whether an object pointer refers to a live object (null is not alive).
inline bool Exists(const Object* object) { return object != nullptr; }

}  // namespace Engine
