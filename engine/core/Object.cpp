#include "engine/core/Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <vector>

#include "engine/core/ObjectTable.h"
#include "engine/core/RuntimeContext.h"

namespace Engine {
namespace detail {
namespace {

// The slots every table hands out. The engine runs on one thread, so no lock is needed.
std::vector<Slot>& Store() {
    // Never destroyed: objects and handles with static storage may outlive any other static.
    static std::vector<Slot>& store = *new std::vector<Slot>{Slot{}};  // index 0 is never handed out
    return store;
}

// What handles read before the first object exists: slot 0, which never matches a live handle.
constexpr Slot kNoSlots[1]{};

struct TablePool {
    std::vector<std::unique_ptr<ObjectTable>> tables;
    std::vector<ObjectTable*> idle;
};

TablePool& Pool() {
    static TablePool& pool = *new TablePool;
    return pool;
}

}  // namespace

const Slot* slotTable = kNoSlots;
std::uint64_t changeCount = 0;

std::uint32_t ObjectTable::Take(Object& object) {
    std::vector<Slot>& store = Store();
    std::uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(store.size());
        store.push_back(Slot{});
        slotTable = store.data();  // the storage may have moved
    }
    store[slot].object = &object;
    return slot;
}

void ObjectTable::Give(std::uint32_t slot) {
    Slot& s = Store()[slot];
    s.object = nullptr;
    // Skip generation 0, which marks an empty handle.
    if (++s.generation == 0) s.generation = 1;
    free_.push_back(slot);
}

ObjectTable& BorrowObjectTable() {
    TablePool& pool = Pool();
    if (pool.idle.empty()) return *pool.tables.emplace_back(std::make_unique<ObjectTable>());
    ObjectTable& table = *pool.idle.back();
    pool.idle.pop_back();
    return table;
}

void ReturnObjectTable(ObjectTable& table) { Pool().idle.push_back(&table); }

}  // namespace detail

namespace {
// Ids stay process-wide: objects may outlive their runtime (a loader's assets), and an id never names two.
std::uint64_t g_nextId = 1;
}  // namespace

Object::Object() : Object(std::string{}) {}

Object::Object(std::string name)
    : name_(std::move(name)), id_(g_nextId++), table_(&CurrentContext().Objects()), slot_(table_->Take(*this)),
      generation_(detail::slotTable[slot_].generation) {}

Object::~Object() {
    if (slot_ != 0) ReleaseSlot();
}

void Object::ReleaseSlot() {
    if (slot_ == 0) return;
    table_->Give(slot_);
    slot_ = 0;
    generation_ = 0;  // a handle made from it now is an empty one
    ++detail::changeCount;
}

void Object::Reissue(std::string_view name) {
    ReleaseSlot();
    name_.assign(name);
    id_ = g_nextId++;
    table_ = &CurrentContext().Objects();
    slot_ = table_->Take(*this);
    generation_ = detail::slotTable[slot_].generation;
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
