#include "game/ui/CurrencyPopup.h"

#include <string>

#include "engine/core/Entity.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/rx/Streams.h"

namespace GameAssets::Scripts::UI {

using Framework::Game::Currency::Currency;

void CurrencyPopup::OnCreated() {
    UpdateCoinText();
    Engine::Handle<CurrencyPopup> self(this);
    // The delivered value is not used: the wallet is read again, as the label always shows its balance.
    Engine::Rx::ObserveEveryValueChanged(Engine::Handle<Currency>(&currency.Get()), &Currency::CurrentCurrency)
        .Subscribe(Engine::Rx::Observer<std::int32_t>([self](const std::int32_t&) {
            if (CurrencyPopup* popup = self.Get()) popup->UpdateCoinText();
        }))
        .AddTo(GetEntity());
}

void CurrencyPopup::UpdateCoinText() {
    // std::to_string gives "-3" and "1000": a leading minus, no grouping, whatever the locale.
    currencyText->SetText(std::to_string(currency->CurrentCurrency()));
}

void CurrencyPopup::Register(Engine::TypeRegistry& r) {
    r.Component<CurrencyPopup>("GameAssets.Scripts.UI.CurrencyPopup")
        .Base<Engine::Behaviour>()
        .Field("currency", &CurrencyPopup::currency)
        .Field("currencyText", &CurrencyPopup::currencyText);
}

}  // namespace GameAssets::Scripts::UI
