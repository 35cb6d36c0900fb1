#pragma once
// ObjectTable: the slots of the objects made while one runtime (or no runtime) is current. Each
// RuntimeContext borrows a table of its own, so a second runtime's objects never take the first
// one's freed slots. The slots themselves sit in the one slot store handles index (Object.h): a
// table holds which of them are its free ones. Tables are never freed, only handed back to a pool
// when their context ends and lent to the next one, because objects that outlive their runtime (a
// loader's assets) still give their slots back to them.
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"

namespace Engine::detail {

class ObjectTable {
public:
    /// A slot for `object`: one this table freed (its generation already moved on), else a new one.
    std::uint32_t Take(Object& object);
    /// Frees the slot of a destroyed object; handles to it stop resolving.
    void Give(std::uint32_t slot);

private:
    std::vector<std::uint32_t> free_;
};

/// A table no context uses, from the process's pool (a new one when all are lent).
ObjectTable& BorrowObjectTable();
/// Hands a table back when its context ends; objects still in it keep their slots.
void ReturnObjectTable(ObjectTable& table);

}  // namespace Engine::detail
