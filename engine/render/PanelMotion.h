#pragma once
// PanelMotion: moves an interface panel in and out instead of popping it. Activating the panel (by
// Show or any SetActive) plays it in: it grows from fromScale with an overshoot, fades in and rises
// from `slide` canvas units below; Hide plays it out (shrinking, fading, an ease-in) and deactivates it
// at the end. Unscaled time, so a slowed-down game does not slow its interface.
#include <functional>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Engine {

class Entity;
class RectTransform;
class TypeRegistry;

class PanelMotion final : public Behaviour {
public:
    /// Seconds of the way in and of the way out.
    float inDuration = 0.3f;
    float outDuration = 0.18f;
    /// Scale the panel starts in from and leaves towards.
    float fromScale = 0.85f;
    /// Canvas units below its place that the panel rises from (0: no slide).
    float slide = 0;

    /// Activates the panel, which plays it in.
    void Show();
    /// Plays the panel out, then deactivates it; nothing when it is not shown or already leaving.
    void Hide();
    /// Whether the panel is on its way out.
    bool IsHiding() const { return phase_ == Phase::Out; }
    /// Whether it is shown at rest (in and not moving).
    bool IsAtRest() const { return phase_ == Phase::Rest; }
    /// Called once each time the panel has fully arrived (for effects that follow it).
    void OnArrived(std::function<void()> callback) { arrived_ = std::move(callback); }

    /// Shows or hides `entity`, with its PanelMotion's motion when it has one (a panel on its way out
    /// that is shown again comes back in); plain SetActive otherwise.
    static void SetShown(Entity& entity, bool shown);

    /// Names its fields and operations for content.
    static void Register(TypeRegistry& registry);

protected:
    void OnActivated() override;
    void OnDeactivated() override;
    void OnFrame() override;

private:
    enum class Phase { In, Rest, Out };
    void Apply(float scale, float alpha, float rise);
    RectTransform& Rect();

    Phase phase_ = Phase::Rest;
    float elapsed_ = 0;
    float appliedRise_ = 0;  // canvas units the offsets are moved by now
    std::function<void()> arrived_;
};

}  // namespace Engine
