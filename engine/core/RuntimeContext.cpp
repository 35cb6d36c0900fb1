#include "engine/core/RuntimeContext.h"

#include "engine/core/ObjectTable.h"
#include "engine/core/Preferences.h"

namespace Engine {

RuntimeContext::RuntimeContext(std::uint64_t seed, std::shared_ptr<PreferencesStore> store)
    : random(seed),
      preferences(store ? std::move(store) : std::make_shared<MemoryPreferencesStore>()),
      objects_(&detail::BorrowObjectTable()) {}

RuntimeContext::~RuntimeContext() { detail::ReturnObjectTable(*objects_); }

RuntimeContext& ProcessContext() {
    // Never destroyed: statics may draw from it while others are torn down.
    static RuntimeContext& process = *new RuntimeContext;
    return process;
}

}  // namespace Engine
