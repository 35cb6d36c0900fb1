/*
 * Checks the names of the haptic kinds and how taps reach a replaceable backend. The backend is
 * shared by the whole process, so a test that swaps it does so through a scoped guard. A tap goes
 * from Haptics::Play to whichever backend is installed at that moment, and the tests then look at
 * what that backend kept or forwarded.
 */
#include <gtest/gtest.h>

#include "engine/services/Haptics.h"

using namespace Engine;

namespace {
// Installs a backend for one test and puts the previous one back.
struct UseBackend {
    std::shared_ptr<HapticsBackend> previous;
    explicit UseBackend(std::shared_ptr<HapticsBackend> b) : previous(Haptics::Use(std::move(b))) {}
    ~UseBackend() { Haptics::Use(previous); }
};
}  // namespace

TEST(Haptics, EveryKindHasANameThatParsesBack) {
    const std::vector<std::pair<HapticKind, std::string_view>> table{
        {HapticKind::Selection, "selection"}, {HapticKind::Success, "success"},
        {HapticKind::Warning, "warning"},     {HapticKind::Failure, "failure"},
        {HapticKind::LightImpact, "light"},   {HapticKind::MediumImpact, "medium"},
        {HapticKind::HeavyImpact, "heavy"},   {HapticKind::RigidImpact, "rigid"},
        {HapticKind::SoftImpact, "soft"},     {HapticKind::None, "none"}};
    for (const auto& [kind, name] : table) {
        EXPECT_EQ(HapticKindName(kind), name);
        EXPECT_EQ(ParseHapticKind(name), kind);
    }
    // Parsing is case-sensitive, and unknown text gives no value rather than HapticKind::None,
    // which has the name "none" of its own.
    EXPECT_FALSE(ParseHapticKind("Light").has_value());
    EXPECT_FALSE(ParseHapticKind("").has_value());
}

TEST(Haptics, TheRecordingBackendKeepsTapsInOrderAndNoneIsNeverPlayed) {
    auto recorder = std::make_shared<RecordingHaptics>();
    UseBackend use(recorder);
    Haptics::Initialise();
    Haptics::Play(HapticKind::LightImpact);
    Haptics::Play(HapticKind::None);
    Haptics::Play(HapticKind::SoftImpact);
    Haptics::Play(HapticKind::LightImpact);
    EXPECT_EQ(recorder->Initialisations(), 1);
    EXPECT_EQ(recorder->Played(),
              (std::vector<HapticKind>{HapticKind::LightImpact, HapticKind::SoftImpact, HapticKind::LightImpact}));
    EXPECT_EQ(&Haptics::Backend(), recorder.get());
}

TEST(Haptics, TheCallbackBackendForwardsAndANullBackendRestoresSilence) {
    std::vector<HapticKind> seen;
    // The callback writes to seen by reference; use is declared after seen, so the backend is
    // swapped out before the vector goes.
    UseBackend use(std::make_shared<CallbackHaptics>([&](HapticKind k) { seen.push_back(k); }));
    Haptics::Play(HapticKind::HeavyImpact);
    EXPECT_EQ(seen, std::vector<HapticKind>{HapticKind::HeavyImpact});

    const auto callback = Haptics::Use(nullptr);
    Haptics::Play(HapticKind::HeavyImpact);  // the silent backend: nothing reaches the callback
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_NE(dynamic_cast<NullHaptics*>(&Haptics::Backend()), nullptr);
    // Reinstalls the callback backend, so that the guard's destructor undoes the swap it made
    // itself.
    Haptics::Use(callback);
}
