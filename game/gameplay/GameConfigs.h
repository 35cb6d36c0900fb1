#pragma once
// GameConfigs: the tuning values of the knife game. Read by the knife, rolls, finish and food; never written.
#include <memory>
#include <vector>

#include "engine/mesh/Material.h"
#include "engine/mesh/MaterialSource.h"

namespace Engine {
class TypeRegistry;
}

namespace GameAssets::Scripts {

// The mesh slicer asks it for random cap materials through the engine's material-source interface.
class GameConfigs : public Engine::RandomMaterialSource {
public:
    /// Push of a released roll half (half of it, as a one-step continuous force).
    float SliceForce() const { return sliceForce; }
    /// Largest falling speed of the knife, units per second.
    float MAXVelocity() const { return maxVelocity; }
    /// Chop speed at the finish, degrees per second.
    float FinishCutKnifeSpeed() const { return finishCutKnifeSpeed; }
    /// Slide speed of the finish cylinder, units per second.
    float FinishCylinderMoveSpeed() const { return finishCylinderMoveSpeed; }
    /// Push of a knocked-off piece along world (1, 1, 0), as a one-step continuous force.
    float FinishPeaceCutForce() const { return finishPeaceCutForce; }
    /// Spin impulse of a released roll half about its own -Z.
    float RelativeTorque() const { return relativeTorque; }

    /// One of colorMaterials, uniformly with the engine's generator; EngineError when the list is empty.
    std::shared_ptr<Engine::Material> GetRandomColorMaterial() const override;

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

    // Editor-set values; the defaults are those of a new asset.
    float sliceForce = 200;
    float maxVelocity = 200;
    /// Cap materials for freshly cut faces when a sliceable's random-colour switch is on.
    std::vector<std::shared_ptr<Engine::Material>> colorMaterials;
    float finishCutKnifeSpeed = 10;
    float finishCylinderMoveSpeed = 3;
    float finishPeaceCutForce = 100;
    float relativeTorque = 50;
};

}  // namespace GameAssets::Scripts
