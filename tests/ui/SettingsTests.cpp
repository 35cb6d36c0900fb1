// The settings pieces: a switch that shows and turns over a stored setting, and the toggle that opens
// and closes a panel.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/core/Preferences.h"
#include "engine/render/Ui.h"
#include "game/ui/ActiveToggle.h"
#include "game/ui/SettingSwitch.h"

using GameAssets::Scripts::UI::ActiveToggle;
using GameAssets::Scripts::UI::SettingSwitch;
using UiTest::UiFixture;

namespace {

// Shared by the switch, which reads it, and the wired calls, which write it; with different keys
// the label would not follow a toggle.
constexpr const char* kKey = "vibrate-enabled";

class SwitchFixture : public UiFixture {
protected:
    /// A switch on "Vibration" whose wired calls store the setting the way the haptics controller does.
    SettingSwitch& MakeSwitch(bool withLabel = true) {
        // Returned still inactive, so a test can spoil a field before activation checks it.
        Engine::Entity& e = MakeInactive("VibrationSwitch");
        if (withLabel) label = &e.AddComponent<Engine::Text>();
        auto& s = e.AddComponent<SettingSwitch>();
        s.key = kKey;
        s.caption = "Vibration";
        // This looks at the fixture's member, not at withLabel: a label left from an earlier call
        // would be attached even when false is passed.
        if (label) s.label = label;
        // The stored value is inverted: turning on writes 0 and turning off writes 1, so that a
        // setting never stored counts as on. The switch itself stores nothing; the listeners do.
        s.onTurnOn.AddListener([this] {
            calls.push_back("on");
            Engine::Preferences::SetInt(kKey, 0);
        });
        s.onTurnOff.AddListener([this] {
            calls.push_back("off");
            Engine::Preferences::SetInt(kKey, 1);
        });
        return s;
    }

    Engine::Text* label = nullptr;
    std::vector<std::string> calls;
};

}  // namespace

TEST_F(SwitchFixture, ShowsTheStoredStateWhenShown) {
    // 0 or nothing stored is on; any other value is off.
    const std::vector<std::pair<std::optional<int>, const char*>> cases{
        {std::nullopt, "Vibration: on"}, {0, "Vibration: on"}, {1, "Vibration: off"}, {2, "Vibration: off"}};
    for (const auto& [stored, shown] : cases) {
        SCOPED_TRACE(shown);
        // Clears what the previous case stored; otherwise the case with no value would read an old
        // one.
        Engine::Preferences::DeleteAll();
        if (stored) Engine::Preferences::SetInt(kKey, *stored);
        SettingSwitch& s = MakeSwitch();
        s.GetEntity().SetActive(true);
        EXPECT_EQ(label->GetText(), shown);
        EXPECT_TRUE(calls.empty()) << "showing changes nothing";
        label = nullptr;
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(SwitchFixture, ToggleTurnsTheSettingOverAndShowsWhatIsStored) {
    SettingSwitch& s = MakeSwitch();
    s.GetEntity().SetActive(true);
    // Nothing is stored yet, which counts as on, so the first toggle turns off: the listener
    // stores 1, and the label is then written from that stored value.
    s.Toggle();
    EXPECT_EQ(calls, (std::vector<std::string>{"off"}));
    EXPECT_EQ(Engine::Preferences::GetInt(kKey), 1);
    EXPECT_EQ(label->GetText(), "Vibration: off");
    s.Toggle();
    EXPECT_EQ(calls, (std::vector<std::string>{"off", "on"}));
    EXPECT_EQ(label->GetText(), "Vibration: on");

    // Changed elsewhere while hidden: shown again, it says what is stored.
    s.GetEntity().SetActive(false);
    // Nothing tells the hidden switch about this write; it reads the setting again when it is
    // activated.
    Engine::Preferences::SetInt(kKey, 1);
    s.GetEntity().SetActive(true);
    EXPECT_EQ(label->GetText(), "Vibration: off");
}

TEST_F(SwitchFixture, TheLabelNeverClaimsAStateThatWasNotStored) {
    // Wired calls that fail to store: the label keeps showing the stored value.
    Engine::Entity& e = MakeInactive("Broken");
    auto& text = e.AddComponent<Engine::Text>();
    auto& s = e.AddComponent<SettingSwitch>();
    s.key = kKey;
    s.caption = "Vibration";
    s.label = &text;
    e.SetActive(true);
    // No listeners were added, so the call for turning off stores nothing. The switch reads the
    // setting again rather than assuming the change, and still finds it on.
    s.Toggle();
    EXPECT_EQ(text.GetText(), "Vibration: on");
    EXPECT_TRUE(s.IsOn());
}

TEST_F(SwitchFixture, AMissingKeyOrLabelIsAnErrorNamingTheField) {
    SettingSwitch& noKey = MakeSwitch();
    // The label is left valid, so the one error expected can only be about the key.
    noKey.key.clear();
    noKey.GetEntity().SetActive(true);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("VibrationSwitch"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("'key'"), std::string::npos) << errors[0];

    // Needed because the first switch left its label here, and MakeSwitch(false) would reuse it.
    label = nullptr;
    SettingSwitch& noLabel = MakeSwitch(false);
    errors.clear();
    noLabel.GetEntity().SetActive(true);  // its activation shows the state
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("label"), std::string::npos) << errors[0];
    // The same missing reference shows up in two ways: during activation the runtime collects it
    // in errors, while a direct call throws it to the caller.
    EXPECT_THROW(noLabel.Toggle(), Engine::MissingReferenceError);
}

TEST_F(UiFixture, ActiveToggleOpensAndClosesItsTarget) {
    Engine::Entity& panel = scene->CreateEntity("Panel");
    panel.SetActive(false);
    Engine::Entity& gear = scene->CreateEntity("Gear");
    auto& toggle = gear.AddComponent<ActiveToggle>();
    toggle.target = &panel;
    // Toggle takes effect at once, with no frame in between, and works from the target's present
    // state: hidden becomes shown, then hidden again.
    toggle.Toggle();
    EXPECT_TRUE(panel.ActiveSelf());
    toggle.Toggle();
    EXPECT_FALSE(panel.ActiveSelf());

    // A second toggle on the same entity, left without a target; the one set on the first does not
    // carry over.
    auto& unset = gear.AddComponent<ActiveToggle>();
    try {
        unset.Toggle();
        // Reached only if nothing was thrown. The catch is written out because the test also reads
        // the message, which must name the field.
        ADD_FAILURE() << "toggled without a target";
    } catch (const Engine::MissingReferenceError& e) {
        EXPECT_NE(std::string(e.what()).find("target"), std::string::npos) << e.what();
    }
}
