#pragma once
// KnifeSliceableAsync: food that the knife's blade really cuts in two, by the vertical plane through
// the knife's cutting point, one frame after the contact. Food marked as finish wins at once.
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/mesh/SliceableAsync.h"
#include "engine/physics/Rigidbody.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/SliceKnife.h"

namespace Engine {
class TypeRegistry;
}

class KnifeSliceableAsync : public Engine::Behaviour {
public:
    /// The cutting point: the knife's origin moved to this food's height, (o.x, p.y, o.z).
    Engine::Vector3 GetCollisionPoint(const SliceKnife& knife) const;

    /// The blade entering: a light tap, detaching, the cut one frame later, and the win if marked.
    void OnTriggerBegin(Engine::Collider& other) override;

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

    // Editor-set fields, in declaration order.
    /// Cutting this food wins the game.
    bool isFinish = false;
    /// Won when isFinish is set.
    Engine::Ref<TarnGame::GameManager> gameManager{this, "gameManager"};
    /// When cut, the food leaves its parent and its body becomes dynamic.
    bool nullParentAfterCut = true;

protected:
    void OnFirstFrame() override;

private:
    Engine::Routine Slice(Engine::Handle<SliceKnife> knife);

    // Taken on the first frame.
    Engine::Ref<Engine::Rigidbody> rigidbody{this, "rigidbody (the food's own body)"};
    Engine::Handle<Engine::SliceableAsync> _sliceableAsync;
    Engine::Ref<SliceKnife> knife{this, "knife (the scene's SliceKnife)"};
};
