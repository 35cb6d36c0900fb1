#pragma once
// Animator: a small animation controller. It holds named bool parameters; each pose names a parameter
// and turns a part of the model towards one local rotation while the parameter is true and another
// while it is false, eased a little every frame.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Engine {

class Entity;
class TypeRegistry;

/// One pose driven by a bool parameter.
struct AnimatorBoolPose {
    /// The parameter that selects the pose.
    std::string parameter;
    /// The part that turns; the animator's own entity when empty.
    Handle<Entity> target;
    /// Local rotation (Euler degrees) while the parameter is true.
    Vector3 whenTrue{0, 0, 0};
    /// Local rotation (Euler degrees) while the parameter is false.
    Vector3 whenFalse{0, 0, 0};
};

class Animator : public Behaviour {
public:
    /// The bool parameters and their starting values.
    std::map<std::string, bool> bools;
    /// The poses, applied in order (a later pose on the same part wins).
    std::vector<AnimatorBoolPose> poses;
    /// Fraction of the remaining turn each pose takes per second; 0 or less snaps at once.
    float blendRate = 12;

    /// Sets a bool parameter, declaring it when it is new.
    void SetBool(const std::string& name, bool value);
    /// The value of a bool parameter; false for one never set.
    bool GetBool(std::string_view name) const;
    /// Whether the parameter has been declared or set.
    bool HasBool(std::string_view name) const;
    /// Turns every pose's part all the way to its current goal.
    void Snap();

    void OnFrame() override;
    /// Names its fields and operations for content.
    static void Register(TypeRegistry& registry);

protected:
    void OnActivated() override;

private:
    void Blend(float fraction);
};

}  // namespace Engine
