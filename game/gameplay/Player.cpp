/*
 * Places the knife for the current level and reacts to what its trigger touches. Activation
 * switches off knife and finish collisions, subscribes to the trigger events of the knife body's
 * entity and then sets the start height. Live contacts go to OnContact, which decides by the tag
 * of the touched entity and ignores those that are neither Obstacle nor Piece.
 */
#include "game/gameplay/Player.h"

#include "engine/core/Errors.h"
#include "engine/core/Runtime.h"
#include "engine/mesh/MeshExploder.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/rx/Disposable.h"
#include "engine/rx/Triggers.h"
#include "engine/services/Haptics.h"
#include "game/gameplay/VFXSpawner.h"
#include "game/services/HapticController.h"

using GameAssets::Scripts::Level::GameLevel;

void Player::OnActivated() {
    Engine::Physics::IgnoreLayerCollision(kKnifeLayer, kFinishLayer);

    // Ends with the player's entity, not on deactivation: each activation adds one subscription.
    const Engine::Handle<Player> self(this);
    Engine::Rx::ObserveTriggerBegin(knifeRigidbody->GetEntity())
        .Where([](const Engine::Handle<Engine::Collider>& c) { return c.Alive(); })
        .Subscribe([self](const Engine::Handle<Engine::Collider>& c) {
            // Both handles are resolved at the time of the event, so a contact is dropped if the
            // player or the collider is gone.
            Player* p = self.Get();
            Engine::Collider* other = c.Get();
            if (p && other) p->OnContact(*other);
        })
        .AddTo(GetEntity());

    // The level system may hold another kind of level; the cast then gives null and activation
    // stops with the error below.
    currentLevel = dynamic_cast<GameLevel*>(&gameLevelSystem->Current());
    GameLevel* level = currentLevel.Get();
    if (!level)
        throw Engine::EngineError("Player '" + GetEntity().Name() + "': the current level '" +
                                  gameLevelSystem->Current().Name() + "' is not a GameLevel, so it has no knife height");
    Engine::Vector3 p = GetTransform().Position();
    // Only the height comes from the level; x and z stay as placed in the scene.
    p.y = level->KnifeYValue();
    GetTransform().SetPosition(p);
}

void Player::OnContact(Engine::Collider& other) {
    Engine::Entity& entity = other.GetEntity();
    if (entity.CompareTag("Obstacle")) {
        // The loss is recorded before the effect is looked up, so it does not depend on the scene
        // having a MeshExploder.
        gameManager->LoseGame();
        Engine::MeshExploder* exploder = Engine::Runtime::Current().Scenes().FindFirstActive<Engine::MeshExploder>();
        Engine::Require(exploder, this, "the scene's explosion effect (MeshExploder)").Explode(*knifeModel);
    }
    if (entity.CompareTag("Piece")) {
        VFXSpawner::Instance()->SpawnSliceFX(other.GetTransform().Position());
        GameAssets::Scripts::HapticController::Instance()->Haptic(Engine::HapticKind::LightImpact);
        Engine::Rigidbody* found = entity.GetComponent<Engine::Rigidbody>();
        // The message is made only for a missing body: a cut must not allocate.
        Engine::Rigidbody& body =
            found ? *found : Engine::Require(found, this, "the rigid body of piece '" + entity.Name() + "'");
        body.GetEntity().GetTransform().SetParent(nullptr, true);
        // Has to come before the push, since a kinematic body does not respond to forces.
        body.SetKinematic(false);
        // The direction is not normalized: the default 100 gives (100, 100, 0), a force of about
        // 141 in length.
        body.AddForce(Engine::Vector3(1, 1, 0) * gameConfigs->FinishPeaceCutForce(), Engine::ForceMode::Force);
    }
}

void Player::Register(Engine::TypeRegistry& r) {
    r.Component<Player>("Player")
        .Base<Engine::Behaviour>()
        .Field("gameLevelSystem", &Player::gameLevelSystem)
        .Field("gameManager", &Player::gameManager)
        .Field("gameConfigs", &Player::gameConfigs)
        .Field("knifeRigidbody", &Player::knifeRigidbody)
        .Field("knifeModel", &Player::knifeModel);
}
