#pragma once
// CurrencyPopup: the coin counter. Observes the wallet's balance once per frame and rewrites its label
// only in frames where the balance differs from the last value seen; it never listens to the events.
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Ui.h"
#include "game/ui/Currency.h"

namespace Engine {
class TypeRegistry;
}

namespace GameAssets::Scripts::UI {

class CurrencyPopup : public Engine::Behaviour {
public:
    // Editor-set fields, in declaration order.
    /// The wallet whose balance is shown.
    Engine::Ref<Framework::Game::Currency::Currency> currency{this, "currency"};
    /// The label that shows the balance.
    Engine::Ref<Engine::RichText> currencyText{this, "currencyText"};

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

protected:
    /// Shows the balance, then follows it until the entity is destroyed.
    void OnCreated() override;

private:
    /// Writes the wallet's balance, in plain decimal digits, into the label.
    void UpdateCoinText();
};

}  // namespace GameAssets::Scripts::UI
