#pragma once
// PointerHand: the tutorials' pointing hand acting out its gesture in a loop: a press (it dips and
// comes back) or, with a drag distance, a drag to and fro. Unscaled time.
#include "engine/core/Behaviour.h"

namespace Engine {
class TypeRegistry;
}

namespace GameAssets::Scripts::UI {

class PointerHand : public Engine::Behaviour {
public:
    /// Seconds of one gesture.
    float period = 1.2f;
    /// Canvas units of the drag to each side; 0: a press.
    float dragDistance = 0;

    /// Names its fields for content.
    static void Register(Engine::TypeRegistry& registry);

protected:
    void OnActivated() override;
    void OnDeactivated() override;
    void OnFrame() override;

private:
    void Pose(float scale, float shift);
    float elapsed_ = 0;
    float appliedShift_ = 0;
};

}  // namespace GameAssets::Scripts::UI
