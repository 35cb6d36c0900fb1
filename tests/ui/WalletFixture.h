#pragma once
// A wallet wired to its three events, with every announcement and every store write journalled in
// one list so tests can read their order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "game/events/GameEvents.h"
#include "game/ui/Currency.h"

namespace UiTest {

using Journal = std::vector<std::string>;

/// An in-memory store that journals each write.
class JournalStore final : public Engine::PreferencesStore {
public:
    explicit JournalStore(Journal& journal) : journal_(journal) {}
    std::optional<std::int32_t> Find(std::string_view key) override { return memory_.Find(key); }
    void Set(std::string_view key, std::int32_t value) override {
        journal_.push_back("write " + std::string(key) + "=" + std::to_string(value));
        memory_.Set(key, value);
    }
    void Delete(std::string_view key) override { memory_.Delete(key); }
    void DeleteAll() override { memory_.DeleteAll(); }

private:
    Journal& journal_;
    Engine::MemoryPreferencesStore memory_;
};

class WalletFixture : public ::testing::Test {
protected:
    WalletFixture() {
        Engine::Preferences::UseStore(std::make_shared<JournalStore>(journal));
        wallet.SetName("Wallet");
        wallet.onCurrencyChanged = &changed;
        wallet.onCurrencyReset = &reset;
        wallet.onCurrencyChangedBy = &changedBy;
        changed.Subscribe(Engine::Rx::Observer<std::int32_t>(
            [this](const std::int32_t& v) { journal.push_back("changed " + std::to_string(v)); }));
        changedBy.Subscribe(Engine::Rx::Observer<std::int32_t>(
            [this](const std::int32_t& v) { journal.push_back("changedBy " + std::to_string(v)); }));
        reset.Subscribe(Engine::Rx::Observer<Engine::Rx::Unit>(
            [this](const Engine::Rx::Unit&) { journal.push_back("reset"); }));
    }
    /// A balance stored by an earlier run, then the asset's activation.
    void Restore(std::int32_t stored) {
        Engine::Preferences::Store().Set(Framework::Game::Currency::Currency::currencyKey, stored);
        journal.clear();
        wallet.Activate();
    }

    Journal journal;
    Engine::Runtime runtime;  // holds the journaling store for the test
    Relay::IntGameEvent changed, changedBy;
    Relay::GameEvent reset;
    Framework::Game::Currency::Currency wallet;
};

}  // namespace UiTest
