#pragma once
// NotifyingPreferencesStore: the game's frame store, telling a callback each time a flush made writes
// permanent. The browser build keeps the data folder in memory and copies it to IndexedDB from that
// callback, so a write is on its way to the browser's storage in the frame it was flushed; a copy that
// failed is the store's problem, which the game shows, until a later copy succeeds.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Preferences.h"

namespace Slicefall {

class NotifyingPreferencesStore final : public Engine::PreferencesStore {
public:
    /// `copyProblem` says why the latest copy the callback started failed, empty while all is well.
    NotifyingPreferencesStore(std::shared_ptr<Engine::FramePreferencesStore> store, std::function<void()> madePermanent,
                              std::function<std::string()> copyProblem = {});

    std::optional<std::int32_t> Find(std::string_view key) override { return store_->Find(key); }
    void Set(std::string_view key, std::int32_t value) override { store_->Set(key, value); }
    void Delete(std::string_view key) override { store_->Delete(key); }
    /// Clears the disk at once, so the callback follows at once.
    void DeleteAll() override;
    /// The callback runs when this flush committed to the file: not after a refused one, nor after one
    /// whose writes left every value as the file held it.
    void Flush() override;
    void WaitUntilDurable() override { store_->WaitUntilDurable(); }
    /// The store's own problem first, else the copy's.
    std::string Problem() const override;

private:
    std::shared_ptr<Engine::FramePreferencesStore> store_;
    std::function<void()> madePermanent_;
    std::function<std::string()> copyProblem_;
};

}  // namespace Slicefall
