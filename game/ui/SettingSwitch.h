#pragma once
// SettingSwitch: an on/off switch for a stored setting, shown as "Caption: on" or "Caption: off".
// The stored value is the truth: 0 (or no value) under `key` is on, anything else off, the way the
// game stores its "-enabled" switches. Pressing it runs the wired calls that turn the setting over,
// then shows what is stored.
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/reflect/CallbackList.h"
#include "engine/render/Ui.h"

namespace Engine {
class TypeRegistry;
}

namespace GameAssets::Scripts::UI {

class SettingSwitch : public Engine::Behaviour {
public:
    // Editor-set fields.
    /// Preferences key of the setting; must not be empty.
    std::string key;
    /// Shown before the state ("Vibration").
    std::string caption;
    /// The label that shows the state.
    Engine::Ref<Engine::Label> label{this, "label"};
    /// Calls that turn the setting on (stored as 0), run by Toggle while it is off.
    Engine::CallbackList<> onTurnOn;
    /// Calls that turn the setting off (stored as non-zero), run by Toggle while it is on.
    Engine::CallbackList<> onTurnOff;

    /// Whether the setting is on, as stored now.
    bool IsOn() const;
    /// Runs onTurnOff while on, onTurnOn while off, then shows the stored state.
    void Toggle();
    /// Shows the stored state on the label.
    void Refresh();
    /// The caption with a state: "Vibration: on".
    static std::string Caption(const std::string& caption, bool on);

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

protected:
    /// An empty key is a configuration error, named here rather than at the first press.
    void OnCreated() override;
    /// Shows the stored state: it may have changed while the switch was hidden.
    void OnActivated() override { Refresh(); }
};

}  // namespace GameAssets::Scripts::UI
