#pragma once
// Haptics: the device's haptic taps behind an interface, so headless runs record them and the
// window can stand in with something visible or audible.
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace Engine {

/// The kinds of tap a device can play; None plays nothing.
enum class HapticKind {
    Selection,
    Success,
    Warning,
    Failure,
    LightImpact,
    MediumImpact,
    HeavyImpact,
    RigidImpact,
    SoftImpact,
    None,
};

/// The lower-case name of a kind ("light", "soft", "selection", ...).
std::string_view HapticKindName(HapticKind kind);
/// The kind with that name (as HapticKindName gives it), or nothing.
std::optional<HapticKind> ParseHapticKind(std::string_view name);

/// Plays taps on some device.
class HapticsBackend {
public:
    virtual ~HapticsBackend() = default;
    /// Prepares the device's haptic engine; a no-op where none needs preparing.
    virtual void Initialise() {}
    /// Plays one tap of `kind`.
    virtual void Play(HapticKind kind) = 0;
};

/// Plays nothing; the default backend.
class NullHaptics final : public HapticsBackend {
public:
    void Play(HapticKind) override {}
};

/// Remembers every tap, in order; for headless runs and tests.
class RecordingHaptics final : public HapticsBackend {
public:
    void Initialise() override { ++initialisations_; }
    void Play(HapticKind kind) override;
    const std::vector<HapticKind>& Played() const { return played_; }
    int Initialisations() const { return initialisations_; }
    void Clear() { played_.clear(); }

private:
    std::vector<HapticKind> played_;
    int initialisations_ = 0;
};

/// Hands each tap to a function; the window app's hook for a screen shake or a click sound.
class CallbackHaptics final : public HapticsBackend {
public:
    explicit CallbackHaptics(std::function<void(HapticKind)> onPlay) : onPlay_(std::move(onPlay)) {}
    void Play(HapticKind kind) override;

private:
    std::function<void(HapticKind)> onPlay_;
};

/// The process-wide haptics the game plays through.
class Haptics {
public:
    static void Initialise();
    /// Plays one tap on the current backend; None is never passed on.
    static void Play(HapticKind kind);
    /// Replaces the backend (null restores the silent one); returns the previous one.
    static std::shared_ptr<HapticsBackend> Use(std::shared_ptr<HapticsBackend> backend);
    static HapticsBackend& Backend();
};

}  // namespace Engine
