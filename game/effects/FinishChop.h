#pragma once
// FinishChop: the finish food is really chopped. While the food slides under the knife, each chop
// stroke cuts the part that has passed the blade off with the mesh slicer; the slice topples over onto
// the board beside the last ones, with a thunk and a small shake. The slide and the win are the
// finish's own and stay as they are. Slices, their meshes and the cut's arrays are made when the level
// starts and reused, so chopping makes nothing new.
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/mesh/PlaneSlicer.h"
#include "engine/render/MaterialAsset.h"
#include "game/gameplay/Finish.h"
#include "game/gameplay/FinishCut.h"

namespace Engine {
class Material;
class TypeRegistry;
}

class GameFeel;
namespace TarnFramework::Game::Sound {
class PlaySound;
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
    /// Slices kept at once; a later one takes the place of the oldest.
    int maxSlices = 16;
    /// Game seconds a slice takes to topple over.
    float toppleSeconds = 0.3f;
    /// The stroke's shake (world units, seconds) and sound.
    float shake = 0.04f;
    float shakeSeconds = 0.08f;
    Engine::Handle<Engine::AudioClip> sound;

    /// Slices cut off so far.
    int Slices() const { return slices_; }

    void OnFirstFrame() override;
    void OnPhysicsStep() override;
    void OnFrame() override;

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

private:
    struct Slice {
        Engine::Handle<Engine::Entity> entity;
        std::shared_ptr<Engine::Mesh> mesh;
        Engine::Vector3 pivot{0};     // the board edge it turns over
        Engine::Vector3 position{0};  // where it stood when cut
        Engine::Quaternion rotation{1, 0, 0, 0};
        float age = -1;  // game seconds since it was cut; negative while unused
    };

    float KnifeAngle();
    void MeasureFood();
    void Chop();
    void Place(Slice& slice) const;

    Engine::Handle<FinishCut> cutter_;
    Engine::Handle<GameFeel> feel_;  // found at the first chop and kept while active (see Kept)
    Engine::Handle<TarnFramework::Game::Sound::PlaySound> player_;
    std::shared_ptr<Engine::Mesh> food_;  // the food's own copy, cut down at every chop
    std::vector<std::shared_ptr<Engine::Material>> materials_;  // the food's, then the inside
    std::size_t skins_ = 1;                                    // the food's own submeshes
    Engine::SliceResult cut_;
    std::vector<Slice> pool_;
    std::string sliceName_;
    float lowestOffset_ = 0;
    float lastAngle_ = 0;
    bool armed_ = false;
    int slices_ = 0;
};
