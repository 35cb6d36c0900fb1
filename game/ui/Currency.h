#pragma once
// Currency: the coin wallet. Holds the balance, keeps it in the preferences store between runs and
// announces every change through its events. Reached only through editor-wired callbacks.
#include <cstdint>
#include <string_view>

#include "engine/core/Asset.h"
#include "engine/core/Ref.h"
#include "game/events/GameEvents.h"

namespace Engine {
class TypeRegistry;
}

namespace Framework::Game::Currency {

class Currency : public Engine::DataAsset {
public:
    /// Preferences key of the balance.
    static constexpr std::string_view currencyKey = "currency";

    // Editor-set fields, in declaration order.
    /// Raised with the new balance whenever it is set, and on request.
    Engine::Ref<Relay::IntGameEvent> onCurrencyChanged{this, "onCurrencyChanged"};
    /// Raised after the balance has been reset to 0.
    Engine::Ref<Relay::GameEventBase> onCurrencyReset{this, "onCurrencyReset"};
    /// Raised by AddCurrency with the credited amount, after the multiplier.
    Engine::Ref<Relay::IntGameEvent> onCurrencyChangedBy{this, "onCurrencyChangedBy"};
    /// Factor applied to every credit made through AddCurrency.
    float multiplier = 1.0f;

    /// The credit factor.
    float Multiplier() const { return multiplier; }
    void SetMultiplier(float value) { multiplier = value; }
    /// The balance in memory.
    std::int32_t CurrentCurrency() const { return currentCurrency; }

    /// Credits (or debits) `incrementAmount` scaled by the multiplier; the sum saturates at the int32 bounds.
    void AddCurrency(std::int32_t incrementAmount);
    /// Sets the balance to exactly `currency`, announces it, then stores it.
    void SetCurrency(std::int32_t currency);
    /// Announces the current balance again without changing or storing it.
    void RaiseCurrencyEvent();
    /// Sets the balance to 0, then announces the reset.
    void ResetCurrency();

    /// The credit AddCurrency makes for `amount` at `factor`: single-precision product truncated
    /// toward zero, clamped to the int32 range (NaN credits nothing).
    static std::int32_t ScaledCredit(std::int32_t amount, float factor);

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

protected:
    /// Restores the balance from the preferences store; raises nothing.
    void OnActivated() override;

private:
    std::int32_t currentCurrency = 0;
};

}  // namespace Framework::Game::Currency
