#pragma once
// Object: the base of everything that has a name, an id and can be destroyed (entities,
// components, assets, scenes). Handle<T>: a weak reference that knows whether its object still exists.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace Engine {

namespace detail {
/// The free slots of one runtime's objects (engine/core/ObjectTable.h).
class ObjectTable;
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

    // Slot in the slot store; handles compare against it.
    std::uint32_t SlotIndex() const { return slot_; }
    std::uint32_t SlotGeneration() const { return generation_; }

    // For pools that keep a destroyed object's storage to make a later one in it.
    /// Gives the slot back as destruction does: handles to the object stop resolving and it counts as
    /// destroyed. Until Reissue it has no slot.
    void ReleaseSlot();
    /// A new name, id and slot, as a newly made object gets (the name keeps its storage).
    void Reissue(std::string_view name);

private:
    std::string name_;
    std::uint64_t id_;
    detail::ObjectTable* table_;  // the table of the runtime current at construction; it takes the slot back
    std::uint32_t slot_;  // 0 while released: slot 0 is never handed out
    std::uint32_t generation_;
};

namespace detail {
/// One slot: the object in it and the slot's current generation.
struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};
/// The slot store as handles read it; Object.cpp keeps it pointing at the current storage. Each
/// runtime's table hands out and takes back its own slots of it, but the slots are stored in one
/// place, so a handle stays an index and resolves the same whichever runtime is current. The store
/// never shrinks, every handle's index lies inside it and slot 0 (the empty handle's) never holds an
/// object, so a look-up needs no bounds check.
extern const Slot* slotTable;
/// True when the slot still holds the generation a handle was made with: a slot's generation moves on
/// when its object is destroyed, and an empty handle's generation 0 matches no slot.
inline bool SlotAlive(std::uint32_t index, std::uint32_t generation) { return slotTable[index].generation == generation; }
/// Objects destroyed since start, in every runtime, plus the changes noted with NoteChange; Object.cpp
/// counts every destruction.
extern std::uint64_t changeCount;
/// Returns the object living in a slot when its generation matches, null otherwise.
inline Object* ResolveSlot(std::uint32_t index, std::uint32_t generation) {
    const Slot& s = slotTable[index];
    return s.generation == generation ? s.object : nullptr;
}
std::string DemangledName(const char* mangled);
}  // namespace detail

/// A weak reference. Cheap to copy; Get() returns null once the object is gone; an empty handle means "none".
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* object) {  // NOLINT: implicit on purpose, a pointer is the natural way to make one
        if (object) {
            index_ = object->SlotIndex();
            generation_ = object->SlotGeneration();
        }
    }
    Handle(T& object) : Handle(&object) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Handle(const Handle<U>& other) : index_(other.RawIndex()), generation_(other.RawGeneration()) {}

    /// The object, or null when the handle is empty or the object was destroyed.
    T* Get() const { return static_cast<T*>(detail::ResolveSlot(index_, generation_)); }
    /// True while the object exists.
    bool Alive() const { return detail::SlotAlive(index_, generation_); }
    explicit operator bool() const { return Alive(); }
    /// True when the handle was never set (as opposed to set to an object now destroyed).
    bool Empty() const { return generation_ == 0; }
    void Reset() { index_ = generation_ = 0; }

    friend bool operator==(const Handle& a, const Handle& b) {
        return a.index_ == b.index_ && a.generation_ == b.generation_;
    }

    std::uint32_t RawIndex() const { return index_; }
    std::uint32_t RawGeneration() const { return generation_; }

private:
    std::uint32_t index_ = 0;
    std::uint32_t generation_ = 0;  // 0 = empty; live slots start at generation 1
};

/// How many engine objects have been destroyed so far, in every runtime (a listener may belong to
/// any), plus the changes noted with NoteChange. While it reads the same, every object seen alive at
/// the earlier read is still alive and nothing that notes its changes here has changed, so a walk
/// over a list of handles can check them once and then compare one count after each call it makes.
inline std::uint64_t ChangeCount() { return detail::changeCount; }
/// Moves ChangeCount on without destroying anything: for a list walked that way whose entries change.
inline void NoteChange() { ++detail::changeCount; }

/// Whether an object pointer refers to a live object (null is not alive).
inline bool Exists(const Object* object) { return object != nullptr; }

}  // namespace Engine
