/*
 * Wraps the frame store and compares its commit count around a flush, so the callback runs after a
 * real commit or a full clear and after no other call.
 */
#include "app/NotifyingPreferences.h"

#include "engine/core/Errors.h"

namespace Slicefall {

NotifyingPreferencesStore::NotifyingPreferencesStore(std::shared_ptr<Engine::FramePreferencesStore> store,
                                                     std::function<void()> madePermanent,
                                                     std::function<std::string()> copyProblem)
    : store_(std::move(store)), madePermanent_(std::move(madePermanent)), copyProblem_(std::move(copyProblem)) {
    // The other methods use the store unchecked, so a null one is refused here.
    if (!store_) throw Engine::PreferencesError("NotifyingPreferencesStore: no store given");
}

void NotifyingPreferencesStore::DeleteAll() {
    store_->DeleteAll();
    if (madePermanent_) madePermanent_();
}

void NotifyingPreferencesStore::Flush() {
    // Flush returns nothing, so the count taken beforehand is what shows whether it committed.
    const std::uint64_t committed = store_->CommitCount();
    store_->Flush();
    if (store_->CommitCount() != committed && madePermanent_) madePermanent_();
}

std::string NotifyingPreferencesStore::Problem() const {
    std::string problem = store_->Problem();
    if (problem.empty() && copyProblem_) problem = copyProblem_();
    return problem;
}

}  // namespace Slicefall
