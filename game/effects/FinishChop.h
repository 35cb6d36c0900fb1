#pragma once
// FinishChop: the finish food is really chopped. While the food slides under the knife, each chop
// stroke cuts the part that has passed the blade off with the mesh slicer; the slice becomes a body
// of its own that topples onto the board, with a thunk and a small shake. The slide and the win are
// the finish's own and stay as they are.
#include "engine/audio/AudioClip.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/MaterialAsset.h"
#include "game/gameplay/Finish.h"
#include "game/gameplay/FinishCut.h"

namespace Engine {
class TypeRegistry;
}

class FinishChop : public Engine::Behaviour {
public:
    /// Editor-set: the finish whose cylinder is chopped.
    Engine::Ref<Finish> finish{this, "finish"};
    /// The cut faces' material; unset uses the food's last material.
    Engine::Handle<Engine::MaterialAsset> insideMaterial;
    /// The blade's world x: the food is cut where it passes it.
    float bladeX = 0;
    /// A stroke cuts once at least this much has passed the blade since the last slice...
    float minThickness = 0.14f;
    /// ...and this much is cut off even when the knife does not rock (a first hold starts level).
    float maxThickness = 0.22f;
    /// Each slice's mass, and its spin (radians per second) as it topples.
    float sliceMass = 0.1f;
    float topple = 6.0f;
    /// The stroke's shake (world units, seconds) and sound.
    float shake = 0.04f;
    float shakeSeconds = 0.08f;
    Engine::Handle<Engine::AudioClip> sound;

    /// Slices cut off so far.
    int Slices() const { return slices_; }

    void OnFirstFrame() override;
    void OnPhysicsStep() override;

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

private:
    float KnifeAngle();
    void MeasureFood();
    void Chop();

    Engine::Handle<FinishCut> cutter_;
    float lowestOffset_ = 0;
    float lastAngle_ = 0;
    bool armed_ = false;
    int slices_ = 0;
};
