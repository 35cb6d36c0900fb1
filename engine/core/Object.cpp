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

const Slot emptySlot{};
std::uint64_t destroyedCount = 0;

Slot* ObjectTable::Take(Object& object) {
    Slot* slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        if (usedInLastPage_ == kPageSlots) {
            pages_.push_back(std::make_unique<Slot[]>(kPageSlots));
            usedInLastPage_ = 0;
        }
        slot = &pages_.back()[usedInLastPage_++];
    }
    slot->object = &object;
    return slot;
}

void ObjectTable::Give(Slot& slot) {
    slot.object = nullptr;
    // Skip generation 0, which marks an empty handle.
    if (++slot.generation == 0) slot.generation = 1;
    free_.push_back(&slot);
}

namespace {
struct TablePool {
    std::vector<std::unique_ptr<ObjectTable>> tables;
    std::vector<ObjectTable*> idle;
};

TablePool& Pool() {
    // Never destroyed: objects and handles with static storage may outlive any other static.
    static TablePool& pool = *new TablePool;
    return pool;
}
}  // namespace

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
      generation_(slot_->generation) {}

Object::~Object() {
    table_->Give(*slot_);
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
