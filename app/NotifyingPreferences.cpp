#include "app/NotifyingPreferences.h"

#include "engine/core/Errors.h"

namespace Slicefall {

NotifyingPreferencesStore::NotifyingPreferencesStore(std::shared_ptr<Engine::FramePreferencesStore> store,
                                                     std::function<void()> madePermanent)
    : store_(std::move(store)), madePermanent_(std::move(madePermanent)) {
    if (!store_) throw Engine::PreferencesError("NotifyingPreferencesStore: no store given");
}

void NotifyingPreferencesStore::DeleteAll() {
    store_->DeleteAll();
    if (madePermanent_) madePermanent_();
}

void NotifyingPreferencesStore::Flush() {
    const std::size_t waiting = store_->PendingCount();
    store_->Flush();
    if (waiting > 0 && store_->PendingCount() == 0 && madePermanent_) madePermanent_();
}

}  // namespace Slicefall
