#include "engine/core/Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <vector>

namespace Engine {
namespace {

using detail::Slot;

// Liveness table shared by every handle. The engine runs on one thread, so no lock is needed.
struct SlotTable {
    // Room for the free list of a level's worth of objects, so that the first objects destroyed in play
    // (cut pieces, fragments) do not grow it.
    SlotTable() { free.reserve(4096); }
    std::vector<Slot> slots{Slot{}};  // index 0 is never handed out
    std::vector<std::uint32_t> free;
    std::uint64_t nextId = 1;
};

SlotTable& Table() {
    // Never destroyed: objects and handles with static storage may outlive any other static.
    static SlotTable& table = *new SlotTable;
    return table;
}

// What handles read before the first object exists: slot 0, which never matches a live handle.
constexpr Slot kNoSlots[1]{};

}  // namespace

namespace detail {
const Slot* slotTable = kNoSlots;
std::uint64_t destroyedCount = 0;
}  // namespace detail

Object::Object() : Object(std::string{}) {}

Object::Object(std::string name) : name_(std::move(name)) {
    SlotTable& t = Table();
    id_ = t.nextId++;
    if (!t.free.empty()) {
        slot_ = t.free.back();
        t.free.pop_back();
    } else {
        slot_ = static_cast<std::uint32_t>(t.slots.size());
        t.slots.push_back(Slot{});
        detail::slotTable = t.slots.data();  // the storage may have moved
    }
    t.slots[slot_].object = this;
    generation_ = t.slots[slot_].generation;
}

Object::~Object() {
    SlotTable& t = Table();
    Slot& s = t.slots[slot_];
    s.object = nullptr;
    // Skip generation 0, which marks an empty handle.
    if (++s.generation == 0) s.generation = 1;
    t.free.push_back(slot_);
    ++detail::destroyedCount;
}

std::string Object::TypeName() const {
    std::string full = detail::DemangledName(typeid(*this).name());
    const auto pos = full.rfind("::");
    return pos == std::string::npos ? full : full.substr(pos + 2);
}

namespace detail {

std::string DemangledName(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                               std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(mangled);
}

}  // namespace detail
}  // namespace Engine
