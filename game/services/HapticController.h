#pragma once
// HapticController: the one way gameplay asks for a haptic tap; plays it only while the stored
// vibration switch is on. Reached through the static Instance, published on every activation.
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/services/Haptics.h"

namespace Engine {
class TypeRegistry;
}

namespace GameAssets::Scripts {

class HapticController : public Engine::Behaviour {
public:
    /// Preferences key of the switch: 0 (or absent) is on, anything else off.
    static constexpr std::string_view vibrationKey = "vibrate-enabled";

    /// The most recently activated controller; NotPublishedError when none is alive.
    static HapticController* Instance();

    /// Plays one tap of `types` if the switch is on; the switch is read on every call.
    void Haptic(Engine::HapticKind types);
    /// The switch as stored.
    bool IsActive() const;
    /// Stores the switch as on.
    void EnableHaptic();
    /// Stores the switch as off.
    void DisableHaptic();

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

protected:
    void OnActivated() override;
};

}  // namespace GameAssets::Scripts
