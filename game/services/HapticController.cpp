/*
 * Puts a stored preference in front of the haptics service. Activation publishes the component in
 * a slot that Instance reads, then initialises the service. The switch has no cached copy, so a
 * change counts from the next Haptic call.
 */
#include "game/services/HapticController.h"

#include "engine/core/Preferences.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/services/Published.h"

namespace GameAssets::Scripts {
namespace {
// Built on first use, so it does not depend on the initialisation order of other statics.
Published<HapticController>& Slot() {
    static Published<HapticController> slot("HapticController");
    return slot;
}
}  // namespace

HapticController* HapticController::Instance() { return &Slot().Get(); }

void HapticController::OnActivated() {
    Slot().Publish(*this);
    Engine::Haptics::Initialise();
}

// A stored 1 gives false; a missing key reads as the default 0 and gives true.
bool HapticController::IsActive() const { return Engine::Preferences::GetInt(vibrationKey, 0) == 0; }

void HapticController::Haptic(Engine::HapticKind types) {
    if (IsActive()) Engine::Haptics::Play(types);
}

void HapticController::EnableHaptic() { Engine::Preferences::SetInt(vibrationKey, 0); }

void HapticController::DisableHaptic() { Engine::Preferences::SetInt(vibrationKey, 1); }

void HapticController::Register(Engine::TypeRegistry& r) {
    r.Component<HapticController>("GameAssets.Scripts.HapticController")
        .Base<Engine::Behaviour>()
        .Operation("EnableHaptic", &HapticController::EnableHaptic)
        .Operation("DisableHaptic", &HapticController::DisableHaptic);
}

}  // namespace GameAssets::Scripts
