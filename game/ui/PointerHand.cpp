/*
 * Animates a rectangle transform by its scale and horizontal offsets. OnFrame turns the elapsed
 * time into a sine wave and gives Pose a scale or a shift; deactivation returns to the rest pose.
 */
#include "game/ui/PointerHand.h"

#include <cmath>
#include <numbers>

#include "engine/core/Entity.h"
#include "engine/core/Ref.h"
#include "engine/core/Time.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Ui.h"

namespace GameAssets::Scripts::UI {

void PointerHand::OnActivated() { elapsed_ = 0; }

void PointerHand::OnDeactivated() { Pose(1, 0); }

void PointerHand::OnFrame() {
    elapsed_ += Engine::Time::UnscaledDeltaTime();
    // With a period of 1.2, 1.5 seconds give phase 0.25, the wave's peak. A period of 0 or less
    // holds the rest pose instead of dividing by it.
    const float phase = period > 0 ? std::fmod(elapsed_, period) / period : 0;
    const float wave = std::sin(phase * 2 * std::numbers::pi_v<float>);
    if (dragDistance != 0) {
        Pose(1, dragDistance * wave);
    } else {
        // Down for the first half of the gesture, up for the second: a press that is held a moment.
        Pose(1 - 0.18f * std::max(0.0f, wave), 0);
    }
}

void PointerHand::Pose(float scale, float shift) {
    auto& rect = Engine::Require(GetEntity().GetComponent<Engine::RectTransform>(), this, "RectTransform");
    rect.scale = scale;
    // Adds only the change since the last pose, which keeps the offsets set elsewhere: going from
    // shift 10 to 4 moves both edges by -6.
    rect.offsetMin.x += shift - appliedShift_;
    rect.offsetMax.x += shift - appliedShift_;
    appliedShift_ = shift;
}

void PointerHand::Register(Engine::TypeRegistry& r) {
    r.Component<PointerHand>("GameAssets.Scripts.UI.PointerHand")
        .Base<Engine::Behaviour>()
        .Field("period", &PointerHand::period)
        .Field("dragDistance", &PointerHand::dragDistance);
}

}  // namespace GameAssets::Scripts::UI
