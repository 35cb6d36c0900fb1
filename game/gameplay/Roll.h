#pragma once
// Roll: a roll of food modelled as two bent halves. While the knife's blade is inside the roll's
// trigger the knife root hangs under the roll, and its height in the roll's space becomes the bend
// centre of both halves; when the blade is nearly through, the right half falls away.
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include <memory>

#include "engine/mesh/BendDeformer.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/gameplay/GameConfigs.h"
#include "game/gameplay/Player.h"

namespace Engine {
class TypeRegistry;
}

class Roll : public Engine::Behaviour {
public:
    /// Clamp of the knife's local height before it becomes the bend offset.
    static constexpr float kOffsetMin = -5.0f;
    static constexpr float kOffsetMax = 5.0f;
    /// An offset at or below this releases the right half.
    static constexpr float kReleaseThreshold = -4.9f;

    /// Whether the right half has been released; from then on the roll does nothing.
    bool IsCompleted() const { return isCompleted; }
    /// The bend offset applied in the last step.
    float OffsetXValue() const { return offsetXValue; }

    /// The blade entering hangs the knife root under the roll.
    void OnTriggerBegin(Engine::Collider& other) override;
    /// The blade leaving moves the knife root to the scene root, whatever its parent is.
    void OnTriggerEnd(Engine::Collider& other) override;
    /// Bends both halves after the knife and releases the right half at the threshold.
    void OnPhysicsStep() override;

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

    // Editor-set fields, in declaration order.
    /// The right half's deformer; its entity is the half that falls away.
    Engine::Ref<Engine::BendDeformer> bendRight{this, "bendRight"};
    /// The left half's deformer.
    Engine::Ref<Engine::BendDeformer> bendLeft{this, "bendLeft"};
    /// The right half's body, kinematic until the release.
    Engine::Ref<Engine::Rigidbody> bendRightRigidbody{this, "bendRightRigidbody"};
    /// Source of SliceForce and RelativeTorque.
    Engine::Ref<GameAssets::Scripts::GameConfigs> gameConfigs{this, "gameConfigs"};

protected:
    void OnActivated() override;
    void OnFirstFrame() override;

private:
    Player& RequirePlayer() const;
    void Release();

    Engine::Handle<Player> player;
    // Storage for the released half's collider, made before play so the release allocates nothing.
    std::unique_ptr<Engine::MeshCollider> releasedCollider;
    bool isCompleted = false;
    float offsetXValue = 0;
};
