/*
 * Converts haptic kinds to and from names through one table, and sends taps to a shared backend
 * that Use swaps and never leaves null.
 */
#include "engine/services/Haptics.h"

#include <array>
#include <utility>

namespace Engine {

namespace {

// Both lookups read this table, so a new kind needs a row here and a larger array size.
constexpr std::array<std::pair<HapticKind, std::string_view>, 10> kNames{{
    {HapticKind::Selection, "selection"},
    {HapticKind::Success, "success"},
    {HapticKind::Warning, "warning"},
    {HapticKind::Failure, "failure"},
    {HapticKind::LightImpact, "light"},
    {HapticKind::MediumImpact, "medium"},
    {HapticKind::HeavyImpact, "heavy"},
    {HapticKind::RigidImpact, "rigid"},
    {HapticKind::SoftImpact, "soft"},
    {HapticKind::None, "none"},
}};

std::shared_ptr<HapticsBackend>& Current() {
    static std::shared_ptr<HapticsBackend> backend = std::make_shared<NullHaptics>();
    return backend;
}

}  // namespace

std::string_view HapticKindName(HapticKind kind) {
    for (const auto& [k, name] : kNames)
        if (k == kind) return name;
    return "none";
}

std::optional<HapticKind> ParseHapticKind(std::string_view name) {
    // Matching is exact: "light" gives LightImpact, "Light" gives nothing, and "none" gives
    // HapticKind::None rather than an empty result.
    for (const auto& [k, n] : kNames)
        if (n == name) return k;
    return std::nullopt;
}

void RecordingHaptics::Play(HapticKind kind) { played_.push_back(kind); }

void CallbackHaptics::Play(HapticKind kind) {
    // Calling an empty std::function would throw.
    if (onPlay_) onPlay_(kind);
}

void Haptics::Initialise() { Current()->Initialise(); }

void Haptics::Play(HapticKind kind) {
    if (kind == HapticKind::None) return;
    Current()->Play(kind);
}

std::shared_ptr<HapticsBackend> Haptics::Use(std::shared_ptr<HapticsBackend> backend) {
    if (!backend) backend = std::make_shared<NullHaptics>();
    // The new backend is not initialised here; that takes a separate Initialise call.
    return std::exchange(Current(), std::move(backend));
}

HapticsBackend& Haptics::Backend() { return *Current(); }

}  // namespace Engine
