/*
 * Shows and flips a setting without storing it itself. Toggle picks a callback list by the stored
 * value, and the wired calls are expected to change that value; Refresh then reads it again, so if
 * they leave it alone the label does too.
 */
#include "game/ui/SettingSwitch.h"

#include "engine/core/Entity.h"
#include "engine/core/Errors.h"
#include "engine/core/Preferences.h"
#include "engine/reflect/TypeRegistry.h"

namespace GameAssets::Scripts::UI {

void SettingSwitch::OnCreated() {
    if (key.empty())
        throw Engine::EngineError("SettingSwitch on '" + GetEntity().Name() + "': field 'key' is empty");
}

bool SettingSwitch::IsOn() const { return Engine::Preferences::GetInt(key, 0) == 0; }

void SettingSwitch::Toggle() {
    // Taken before the calls, while the switch still exists; after them, members may be reached
    // only through this handle.
    const Engine::Handle<SettingSwitch> self(this);
    // Read once, before either list runs, so one press runs one list although its calls may change
    // the stored value.
    if (IsOn())
        onTurnOff.Invoke();
    else
        onTurnOn.Invoke();
    // A wired call may have removed the switch.
    if (SettingSwitch* alive = self.Get()) alive->Refresh();
}

void SettingSwitch::Refresh() { label->SetText(Caption(caption, IsOn())); }

std::string SettingSwitch::Caption(const std::string& caption, bool on) {
    return caption + (on ? ": on" : ": off");
}

void SettingSwitch::Register(Engine::TypeRegistry& r) {
    r.Component<SettingSwitch>("GameAssets.Scripts.UI.SettingSwitch")
        .Base<Engine::Behaviour>()
        .Field("key", &SettingSwitch::key)
        .Field("caption", &SettingSwitch::caption)
        .Field("label", &SettingSwitch::label)
        .Field("onTurnOn", &SettingSwitch::onTurnOn)
        .Field("onTurnOff", &SettingSwitch::onTurnOff)
        .Operation("Toggle", &SettingSwitch::Toggle)
        .Operation("Refresh", &SettingSwitch::Refresh);
}

}  // namespace GameAssets::Scripts::UI
