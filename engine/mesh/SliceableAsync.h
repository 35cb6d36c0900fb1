#pragma once
// SliceableAsync: the cut interface of a sliceable entity. A cut is computed off the main thread and
// applied on the main thread in the next frame: the entity's meshes are replaced by part entities with
// renderers, rigid bodies and convex colliders.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/mesh/Material.h"
#include "engine/mesh/MaterialSource.h"
#include "engine/mesh/PiecePool.h"
#include "engine/mesh/PlaneSlicer.h"

namespace Engine {

class Entity;

/// What a finished cut produced, handed to the request's callback on the main thread.
struct CutOutcome {
    /// The part entities, positive sides first; empty when the plane missed every mesh.
    std::vector<Handle<Entity>> parts;
};

/// One cut: a plane in world space, an id, and what to call when it has been applied.
struct CutRequest {
    Plane plane;
    /// 0 means "no id": such cuts are spaced by the minimum delay instead.
    int sliceId = 0;
    std::function<void(const CutOutcome&)> onComplete;
};

/// Settings of a sliceable; parts made by a cut carry the same settings.
struct SliceableDef {
    /// Seconds of game time an id-0 cut must wait after the previous cut.
    float minimumDelay = 1.0f;
    /// Cap with a random-colour material from `gameConfigs` instead of the default cap material.
    bool randomColor = true;
    /// The game's source of random-colour materials; without one a plain random colour is made.
    Handle<RandomMaterialSource> gameConfigs;
    /// The cap material when `randomColor` is off; null uses the mesh's last material.
    std::shared_ptr<Material> defaultCapMaterial;
    /// Cap texture coordinates per unit of length on the cut plane (textures repeat).
    float capUvScale = 1.0f;
    /// Each disjoint piece becomes a part of its own.
    bool splitDisjoint = true;
    /// Parts can be cut again (the previous cut's id and time carry over to them).
    bool partsSliceable = true;
    /// Mass of the whole entity when it has no rigid body; parts share it by volume.
    float massWhenUnbodied = 1.0f;
};

struct MeshTypeAccess;

class SliceableAsync : public Component {
public:
    explicit SliceableAsync(SliceableDef def = {});
    ~SliceableAsync() override;

    SliceableDef& Settings() { return def_; }
    const SliceableDef& Settings() const { return def_; }

    /// Asks for a cut. Returns false when it is ignored: a non-zero id equal to the previous cut's,
    /// an id-0 cut sooner than the minimum delay after the previous cut, or a cut still in progress.
    /// Throws EngineError for an unusable plane.
    bool Cut(CutRequest request);
    /// Shorthand for a cut without a callback.
    bool Cut(const Plane& worldPlane, int sliceId) { return Cut(CutRequest{worldPlane, sliceId, {}}); }

    /// Whether a cut has been accepted and not applied yet.
    bool Busy() const { return pending_ != nullptr; }
    /// The id and game time of the last accepted cut (no cut yet: HasCut() is false).
    bool HasCut() const { return hasCut_; }
    int LastSliceId() const { return lastId_; }
    double LastCutTime() const { return lastTime_; }

    // Called by the slice jobs module on the main thread.
    struct Pending;
    void Apply();

protected:
    /// Makes sure the slice jobs module exists before the first cut, so a cut does not add it.
    void OnCreated() override;

private:
    // How this sliceable's cuts are made.
    SliceDef CutDef() const;
    friend struct MeshTypeAccess;  // content registration of the settings
    SliceableDef def_;
    bool hasCut_ = false;
    int lastId_ = 0;
    double lastTime_ = 0;
    std::unique_ptr<Pending> pending_;
};

/// Applies finished cuts in the late-frame phase of the frame after they were asked for. It waits
/// for a cut still being computed then, so that runs stay reproducible. Cuts are computed one after
/// another on one worker thread of its own, started as the first sliceable is made, so the slicer's per-thread
/// scratch and the cut records are reused from cut to cut.
class SliceJobs : public RuntimeModule {
public:
    SliceJobs();
    ~SliceJobs() override;
    static SliceJobs& Of(Runtime& runtime);
    void Track(Handle<SliceableAsync> sliceable, std::uint64_t askedInFrame);
    void LateFrame() override;
    std::size_t InFlight() const { return jobs_.size(); }

    /// A cut record to fill: a spare one from an earlier cut when there is one, else a new one.
    std::unique_ptr<SliceableAsync::Pending> TakeRecord();
    /// Takes back an applied cut's record for later cuts (a few are kept; the rest are freed).
    void ReturnRecord(std::unique_ptr<SliceableAsync::Pending> record);
    /// Queues a filled record for the worker thread; the record must outlive its computation.
    void Compute(SliceableAsync::Pending& record);
    /// As a sliceable is made: when its meshes are larger than any before, makes two spare records with
    /// room for a cut of them and starts the worker with room for any cut of them and of their parts by
    /// `slice`, so that cuts in play grow nothing. Parts made by a cut ask for nothing more.
    void Prepare(Entity& sliceable, const SliceDef& slice);
    /// The runtime's cut pieces, made again in the storage of those destroyed.
    PiecePool& Pieces() { return pieces_; }

private:
    struct Job {
        Handle<SliceableAsync> sliceable;
        std::uint64_t frame;
    };
    struct Worker;
    std::vector<Job> jobs_;
    std::vector<Job> due_;  // reused by each late frame
    std::vector<std::unique_ptr<SliceableAsync::Pending>> spare_;
    SliceSize reserved_{0, 0, 0, false};  // the room the worker has for cuts
    std::vector<Entity*> prepared_;  // Prepare's list of a sliceable's mesh entities
    std::unique_ptr<Worker> worker_;
    PiecePool pieces_;  // goes before the worker: a spare's sliceable never waits, but stays safe if it did
};

}  // namespace Engine
