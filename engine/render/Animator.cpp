/*
 * Turns parts of a model towards one of two local rotations, picked by named bool parameters.
 * OnFrame and Snap both end in Blend, which walks the poses in order and moves each remaining part
 * by a share of its turn. The poses read one shared parameter map, where an unset name counts as
 * false.
 */
#include "engine/render/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Time.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine {

void Animator::SetBool(const std::string& name, bool value) {
    bools[name] = value;
}

bool Animator::GetBool(std::string_view name) const {
    const auto it = bools.find(std::string(name));
    return it != bools.end() && it->second;
}

bool Animator::HasBool(std::string_view name) const {
    return bools.contains(std::string(name));
}

void Animator::Snap() {
    Blend(1);
}

void Animator::OnActivated() {
    // Starting on the goal keeps a newly activated model from visibly swinging into its pose.
    Snap();
}

void Animator::OnFrame() {
    // Frame-rate independent easing: the same share of the remaining turn per second.
    const float fraction = blendRate > 0 ? 1 - std::exp(-blendRate * Time::DeltaTime()) : 1.0f;
    // At blendRate 12, a frame of 1/60 s gives 1 - exp(-0.2), about 0.18 of the remaining turn.
    Blend(fraction);
}

void Animator::Blend(float fraction) {
    for (const AnimatorBoolPose& pose : poses) {
        Entity* part = pose.target.Empty() ? &GetEntity() : pose.target.Get();
        if (!part) continue;  // the part was destroyed (a shattered model): nothing left to pose
        Transform& t = part->GetTransform();
        const Quaternion goal = EulerToQuaternion(GetBool(pose.parameter) ? pose.whenTrue : pose.whenFalse);
        // A full share assigns the goal itself, with no slerp rounding.
        t.SetLocalRotation(fraction >= 1 ? goal
                                         : glm::normalize(glm::slerp(t.LocalRotation(), goal, fraction)));
    }
}

void Animator::Register(TypeRegistry& r) {
    r.Record<AnimatorBoolPose>("Engine.AnimatorBoolPose")
        .Field("parameter", &AnimatorBoolPose::parameter)
        .Field("target", &AnimatorBoolPose::target)
        .Field("whenTrue", &AnimatorBoolPose::whenTrue)
        .Field("whenFalse", &AnimatorBoolPose::whenFalse);
    r.Component<Animator>("Engine.Animator")
        .Field("poses", &Animator::poses)
        .Field("blendRate", &Animator::blendRate, FieldRange::NonNegative())
        .Operation("SetBool", &Animator::SetBool)
        .Operation("Snap", &Animator::Snap);
}

}  // namespace Engine
