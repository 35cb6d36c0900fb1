#include "game/ui/Currency.h"

#include <cmath>
#include <limits>

#include "engine/core/Preferences.h"
#include "engine/reflect/TypeRegistry.h"

namespace Framework::Game::Currency {

namespace {
using Limits = std::numeric_limits<std::int32_t>;

// A wrapping sum would turn a huge balance negative; the wallet stops at the ends instead.
std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    if (sum > Limits::max()) return Limits::max();
    if (sum < Limits::min()) return Limits::min();
    return static_cast<std::int32_t>(sum);
}
}  // namespace

std::int32_t Currency::ScaledCredit(std::int32_t amount, float factor) {
    const float product = static_cast<float>(amount) * factor;
    if (std::isnan(product)) return 0;
    // 2^31 is exactly representable in float; anything at or beyond it is out of range.
    if (product >= 2147483648.0f) return Limits::max();
    if (product <= -2147483648.0f) return Limits::min();
    return static_cast<std::int32_t>(std::trunc(product));
}

void Currency::OnActivated() { currentCurrency = Engine::Preferences::GetInt(currencyKey, 0); }

void Currency::AddCurrency(std::int32_t incrementAmount) {
    const std::int32_t credit = ScaledCredit(incrementAmount, multiplier);
    onCurrencyChangedBy->Raise(credit);
    // Read again: a receiver of the raise may have set the balance.
    SetCurrency(SaturatingAdd(currentCurrency, credit));
}

void Currency::SetCurrency(std::int32_t currency) {
    currentCurrency = currency;
    onCurrencyChanged->Raise(currency);
    // What a receiver left in the balance is what gets stored.
    Engine::Preferences::SetInt(currencyKey, currentCurrency);
}

void Currency::RaiseCurrencyEvent() { onCurrencyChanged->Raise(currentCurrency); }

void Currency::ResetCurrency() {
    SetCurrency(0);
    onCurrencyReset->Raise();
}

void Currency::Register(Engine::TypeRegistry& r) {
    r.Asset<Currency>("Framework.Game.Currency.Currency")
        .Base<Engine::DataAsset>()
        .Field("onCurrencyChanged", &Currency::onCurrencyChanged)
        .Field("onCurrencyReset", &Currency::onCurrencyReset)
        .Field("onCurrencyChangedBy", &Currency::onCurrencyChangedBy)
        .Field("multiplier", &Currency::multiplier)
        .Operation("AddCurrency", &Currency::AddCurrency)
        .Operation("SetCurrency", &Currency::SetCurrency)
        .Operation("RaiseCurrencyEvent", &Currency::RaiseCurrencyEvent)
        .Operation("ResetCurrency", &Currency::ResetCurrency);
}

}  // namespace Framework::Game::Currency
