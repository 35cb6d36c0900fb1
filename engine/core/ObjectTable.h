#pragma once
// ObjectTable: the slots of the objects made while one runtime (or no runtime) is current. Each
// RuntimeContext borrows a table of its own, so a second runtime's objects never take the first
// one's slots. Slots live in pages that never move; tables are never freed, only handed back to the
// pool when their context ends and lent to the next one, because handles (some held in statics) and
// objects that outlive their runtime (a loader's assets) still point into them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Object.h"

namespace Engine::detail {

class ObjectTable {
public:
    /// A slot for `object`: a freed one (its generation already moved on), else a new one.
    Slot* Take(Object& object);
    /// Frees the slot of a destroyed object; handles to it stop resolving.
    void Give(Slot& slot);

private:
    static constexpr std::size_t kPageSlots = 256;
    std::vector<std::unique_ptr<Slot[]>> pages_;
    std::size_t usedInLastPage_ = kPageSlots;
    std::vector<Slot*> free_;
};

/// A table no context uses, from the process's pool (a new one when all are lent).
ObjectTable& BorrowObjectTable();
/// Hands a table back when its context ends; objects still in it keep their slots.
void ReturnObjectTable(ObjectTable& table);

}  // namespace Engine::detail
