/*
 * Moves a panel through three phases by writing its RectTransform's scale, alpha and offsets.
 * Activation starts the way in, Hide starts the way out, and each frame advances the elapsed time
 * until the phase ends, either at rest or by deactivating the entity. Deactivation puts the panel
 * back in its place.
 */
#include "engine/render/PanelMotion.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/core/Ref.h"
#include "engine/core/Time.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Ui.h"
#include "engine/tween/Ease.h"

namespace Engine {

using Tweening::Ease;
using Tweening::Evaluate;

RectTransform& PanelMotion::Rect() {
    return Require(GetEntity().GetComponent<RectTransform>(), this, "RectTransform");
}

void PanelMotion::Show() { GetEntity().SetActive(true); }

void PanelMotion::Hide() {
    // Ignoring a second Hide keeps the way out from starting over.
    if (!GetEntity().ActiveInHierarchy() || phase_ == Phase::Out) return;
    phase_ = Phase::Out;
    elapsed_ = 0;
}

void PanelMotion::SetShown(Entity& entity, bool shown) {
    auto* motion = entity.GetComponent<PanelMotion>();
    if (!motion) {
        entity.SetActive(shown);
    } else if (!shown) {
        motion->Hide();
    } else if (motion->IsHiding()) {
        // A leaving panel is still active, so the way in is started directly, from its first
        // position.
        motion->OnActivated();
    } else {
        entity.SetActive(true);
    }
}

void PanelMotion::OnActivated() {
    elapsed_ = 0;
    if (inDuration <= 0) {  // shown at once (a curtain that only fades out)
        phase_ = Phase::Rest;
        Apply(1, 1, 0);
        return;
    }
    phase_ = Phase::In;
    Apply(fromScale, 0, -slide);
}

void PanelMotion::OnDeactivated() {
    // Hidden at once (a parent switched off): the next show starts from its place.
    phase_ = Phase::Rest;
    Apply(1, 1, 0);
}

void PanelMotion::OnFrame() {
    if (phase_ == Phase::Rest) return;
    elapsed_ += Time::UnscaledDeltaTime();
    if (phase_ == Phase::In) {
        const float t = inDuration > 0 ? std::min(elapsed_ / inDuration, 1.0f) : 1.0f;
        const float e = Evaluate(Ease::OutBack, t);
        // Alpha is full at half the duration, while the overshoot carries the scale past 1 before
        // it settles.
        Apply(fromScale + (1 - fromScale) * e, std::min(1.0f, t * 2), -slide * (1 - e));
        if (t >= 1) {
            // The phase and the final pose are set before the callback, so a callback that calls
            // Hide starts the way out undisturbed.
            phase_ = Phase::Rest;
            Apply(1, 1, 0);
            if (arrived_) arrived_();
        }
        return;
    }
    const float t = outDuration > 0 ? std::min(elapsed_ / outDuration, 1.0f) : 1.0f;
    const float e = Evaluate(Ease::InCubic, t);
    Apply(1 + (fromScale - 1) * e, 1 - t, -slide * e);
    if (t >= 1) GetEntity().SetActive(false);
}

void PanelMotion::Apply(float scale, float alpha, float rise) {
    RectTransform& rect = Rect();
    rect.scale = scale;
    rect.alpha = alpha;
    // Only the difference from the rise already applied is added, so the offsets need no saved
    // copy: going from -40 to -10 shifts them by 30, and a rise of 0 restores the place.
    const Vector2 shift{0, rise - appliedRise_};
    rect.offsetMin += shift;
    rect.offsetMax += shift;
    appliedRise_ = rise;
}

void PanelMotion::Register(TypeRegistry& r) {
    r.Component<PanelMotion>("Engine.PanelMotion")
        .Base<Behaviour>()
        .Field("inDuration", &PanelMotion::inDuration)
        .Field("outDuration", &PanelMotion::outDuration)
        .Field("fromScale", &PanelMotion::fromScale)
        .Field("slide", &PanelMotion::slide)
        .Operation("Show", &PanelMotion::Show)
        .Operation("Hide", &PanelMotion::Hide);
}

}  // namespace Engine
