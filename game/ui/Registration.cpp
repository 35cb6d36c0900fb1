/*
 * Hands one type registry to the static Register of each interface behaviour in turn. Those
 * functions, as in LevelFraming, give the registry a component name, a base and the fields and
 * operations that content may use. A new behaviour in this folder needs its header included above
 * and its own call in RegisterTypes.
 */
#include "game/ui/Registration.h"

#include "game/ui/ActiveToggle.h"
#include "game/ui/CameraAspectSetter.h"
#include "game/ui/Currency.h"
#include "game/ui/CurrencyMovementHandler.h"
#include "game/ui/CurrencyPopup.h"
#include "game/ui/FinishHint.h"
#include "game/ui/SaveNotice.h"
#include "game/ui/InGamePanel.h"
#include "game/ui/LastLevelSwitch.h"
#include "game/ui/LevelFraming.h"
#include "game/ui/PointerHand.h"
#include "game/ui/SafeArea.h"
#include "game/ui/SettingSwitch.h"
#include "game/ui/Text.h"
#include "game/ui/TutorialPanel.h"

namespace GameAssets::Scripts::UI {

void RegisterTypes(Engine::TypeRegistry& registry) {
    Framework::Game::Currency::Currency::Register(registry);
    CurrencyPopup::Register(registry);
    AppAssets::Scripts::CurrencyMovementHandler::Register(registry);
    InGamePanel::Register(registry);
    // This is the behaviour that writes to an Engine::Text through its reference, not the engine's
    // own text type.
    TarnFramework::Game::UI::Text::Register(registry);
    TarnFramework::Game::AspectSetter::CameraAspectSetter::Register(registry);
    AppAssets::Scripts::SafeArea::Register(registry);
    SettingSwitch::Register(registry);
    ActiveToggle::Register(registry);
    FinishHint::Register(registry);
    SaveNotice::Register(registry);
    TutorialPanel::Register(registry);
    LevelFraming::Register(registry);
    PointerHand::Register(registry);
    LastLevelSwitch::Register(registry);
}

}  // namespace GameAssets::Scripts::UI
