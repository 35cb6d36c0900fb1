#pragma once
// PhysicsWorld: the runtime module that owns the Bullet world and every piece of simulation state.
// It keeps one record per active body and collider (their Bullet objects and shapes, what was last
// synced, forces waiting for the step); the components hold a handle to their record and talk to the
// world through the calls below. Each fixed step it syncs bodies and colliders from their transforms, steps once, writes dynamic poses back, then diffs the set of
// touching pairs and delivers trigger and collision begin/stay/end to the behaviours of both entities.
// The touching pairs are those of the step's own collision pass: the poses the step began from, which
// the solver acted on (a kinematic body already where it was moved to). Steady play allocates nothing
// here: pair records, events and delivery lists live in reused storage.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsTypes.h"

class btCollisionObject;
class btCollisionShape;
class btDiscreteDynamicsWorld;

namespace Engine {

class Behaviour;
class Collider;
class Entity;
class Rigidbody;

namespace detail {
struct BulletParts;
struct BodyRecord;
class ConvexHullCache;
struct ColliderRecord;
}

class PhysicsWorld : public RuntimeModule {
public:
    /// Told that `other` began overlapping `own`, once for each entity the contact is delivered to.
    using TriggerBeginListener = std::function<void(Entity& receiver, Collider& own, Collider& other)>;

    PhysicsWorld();
    ~PhysicsWorld() override;

    /// The world of the current runtime, added to it on first use.
    static PhysicsWorld& Current();
    /// The world of `runtime`, added to it on first use.
    static PhysicsWorld& Of(Runtime& runtime);

    Vector3 Gravity() const { return gravity_; }
    void SetGravity(const Vector3& g);

    /// Layers 0..31. Ignoring a pair stops every contact between them, starting with the next step.
    void IgnoreLayerCollision(int a, int b, bool ignore = true);
    bool GetIgnoreLayerCollision(int a, int b) const;
    bool LayersCollide(int a, int b) const;

    /// The closest collider hit by the ray, looking only at layers in `layerMask`.
    std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                      std::uint32_t layerMask = kAllLayers, bool hitTriggers = true);
    /// Casts the ray and delivers a pointer press to the active behaviours of the hit collider's entity.
    std::optional<RaycastHit> PointerPress(const Vector3& origin, const Vector3& direction, float maxDistance,
                                           std::uint32_t layerMask = kAllLayers);

    /// Adds a listener for trigger begins; returns an id for removal.
    std::uint64_t OnTriggerBegin(TriggerBeginListener listener);
    void RemoveTriggerBeginListener(std::uint64_t id);

    /// Brings Bullet up to date with transforms, bodies and colliders changed since the last step.
    void SyncTransforms();

    // RuntimeModule. Syncing happens at the start of Simulate, after every module's pre-simulation
    // work (physics-step tweens, say), so the order in which modules were added does not matter.
    void Simulate(float step) override;
    void DeliverContacts() override;

    /// Convex hulls built in this world, kept for colliders of identical meshes.
    detail::ConvexHullCache& ConvexHulls() { return *hulls_; }

    /// The Bullet world, for queries this bridge does not offer.
    btDiscreteDynamicsWorld& Bullet();
    /// Whether two objects of the world may touch at all (layers, statics, same body).
    bool ShouldPair(const btCollisionObject& a, const btCollisionObject& b) const;
    /// The collider an object stands for. For a body, Bullet reports a part (-1 for a compound child,
    /// else a triangle mesh part) and an index; `point` (world) settles which triangle mesh it was.
    Collider* ColliderOf(const btCollisionObject& object, int part, int index, const Vector3& point) const;

    // ---- what bodies ask, by the handle AddBody gave them ----
    /// Puts a body in the world where its transform is, at rest.
    PhysicsHandle AddBody(Rigidbody& body);
    void RemoveBody(PhysicsHandle body);
    /// Colliders look for their body again: a body appeared (even one the world then refused).
    void BodiesChanged() { ++bodyGeneration_; }
    /// Applies a changed kinematic, mass or gravity setting at once.
    void RefreshBody(PhysicsHandle body);
    Vector3 Velocity(PhysicsHandle body) const;
    void SetVelocity(PhysicsHandle body, const Vector3& v);
    Vector3 AngularVelocity(PhysicsHandle body) const;
    void SetAngularVelocity(PhysicsHandle body, const Vector3& w);
    /// The entity pose the body has; its transform's while code has moved it since the last sync.
    Vector3 BodyPosition(PhysicsHandle body) const;
    Quaternion BodyRotation(PhysicsHandle body) const;
    /// Moves the body to its transform at once, keeping the velocity.
    void PlaceBodyAtTransform(PhysicsHandle body);
    /// Forces and torques wait for the next step; a kinematic body drops them there.
    void AddForce(PhysicsHandle body, const Vector3& force, ForceMode mode);
    void AddTorque(PhysicsHandle body, const Vector3& torque, ForceMode mode);
    std::vector<Collider*> SolidColliders(PhysicsHandle body) const;
    Vector3 CenterOfMass(PhysicsHandle body) const;

    // ---- what colliders ask, by the handle AddCollider gave them ----
    PhysicsHandle AddCollider(Collider& collider);
    void RemoveCollider(PhysicsHandle collider);
    /// The shape is built again before the next step or query.
    void ColliderChanged(PhysicsHandle collider);
    /// The body the collider moves with as of its last sync; null if none.
    Rigidbody* SimulatedRigidbody(PhysicsHandle collider) const;
    /// The collider's built shape and own Bullet object (null until the first sync, or when it has none).
    const btCollisionShape* ColliderShape(PhysicsHandle collider) const;
    const btCollisionObject* ColliderObject(PhysicsHandle collider) const;

private:
    using BodyRecord = detail::BodyRecord;
    using ColliderRecord = detail::ColliderRecord;
    /// The record a handle names; throws EngineError for a stale handle.
    BodyRecord& Body(PhysicsHandle h) const;
    ColliderRecord& ColliderAt(PhysicsHandle h) const;
    /// ColliderOf, as the record.
    const ColliderRecord* RecordOf(const btCollisionObject& object, int part, int index, const Vector3& point) const;

    enum class Phase { Begin, Stay, End };
    /// One touching pair of colliders in one step, as a sees it; b's collision record is its mirror.
    /// Plain data, so the vectors holding it keep their storage from step to step.
    struct PairRecord {
        std::uint64_t idA = 0, idB = 0;  // collider ids, a's the smaller
        Handle<Collider> a, b;
        const detail::ColliderRecord* recordA = nullptr;  // a's and b's records, read while collecting only
        const detail::ColliderRecord* recordB = nullptr;
        Handle<Rigidbody> bodyA, bodyB;   // each collider's body, when it has one
        Handle<Entity> entityA, entityB;  // the entity a record names: the body's, else the collider's
        Vector3 velocityA{0, 0, 0}, velocityB{0, 0, 0};  // as the step began
        Vector3 impulseOnA{0, 0, 0};
        ContactPoints contacts;  // normals from b towards a
        bool trigger = false;
        bool announced = false;   // begin delivered (to a, at least)
        bool announcedB = false;  // begin delivered to b as well
        bool standing = true;     // false once a collider leaving the world ended it
    };
    /// A pair in key order: the records stay where they were collected.
    struct PairKey {
        std::uint64_t idA, idB;
        std::uint32_t record;  // index into the step's records
    };
    /// A begin or stay reads this step's record, an end the record of the step the pair was last seen in.
    struct Event {
        Phase phase;
        bool previous;   // the pair is in previousPairs_, else in pairs_
        bool delivered;  // taken already (by delivery or by a collider leaving first)
        std::uint32_t index;  // into that pair list
    };

    /// SyncTransforms without the bounds update, for the step, which makes its own.
    void SyncState();
    /// Puts the Bullet body where an entity at this pose has its centre of mass.
    static void PlaceBody(BodyRecord& b, const Vector3& position, const Quaternion& rotation);
    /// The entity pose that goes with the Bullet body's pose.
    static void EntityPose(const BodyRecord& b, Vector3& position, Quaternion& rotation);
    void SyncCollider(ColliderRecord& c);
    void SyncBody(BodyRecord& b);
    void RebuildBodyShape(BodyRecord& b);
    void Refresh(BodyRecord& b);
    /// Stores the collider's pose relative to its body; returns whether it changed.
    bool ComputeLocalPose(ColliderRecord& c);
    void PlaceColliderObject(ColliderRecord& c);
    void AddColliderObject(ColliderRecord& c);
    void RemoveColliderObject(ColliderRecord& c);
    void AddBodyObject(BodyRecord& b);
    void RemoveBodyObject(BodyRecord& b);
    /// Takes a collider out of its body's solid shape, rebuilding that at once.
    void LeaveBodyShape(ColliderRecord& c);
    void ApplyPending(BodyRecord& b, float step);
    void WriteBack();
    /// Fills records_ and pairs_ from Bullet's manifolds.
    void CollectPairs();
    /// Queues the ends, begins and stays that turn last step's pairs into this step's.
    void DiffPairs();
    PairRecord* RecordOf(const Event& e);
    void Deliver(const Event& e);
    /// Tells own's entity (and its body's) of `other`; `sideA` says which side of the pair own is.
    void DeliverSide(Phase phase, Collider& own, Collider& other, const PairRecord& pair, bool sideA);
    /// The collision record side a (or b) of a pair receives.
    static Collision RecordFor(const PairRecord& pair, bool sideA);
    void EndPairsOf(Collider& c);
    /// A record for a joining member: a spare one left by an earlier member, else a new one.
    template <class Record>
    static std::unique_ptr<Record> TakeRecord(std::vector<std::unique_ptr<Record>>& spares);
    template <class Record>
    static PhysicsHandle Store(std::vector<std::unique_ptr<Record>>& slots, std::vector<std::uint32_t>& free,
                               std::uint32_t& generation, std::unique_ptr<Record> record);
    /// Frees a leaving member's slot; its record is made as new and kept for a later member.
    template <class Record>
    static void Remove(std::vector<std::unique_ptr<Record>>& slots, std::vector<std::uint32_t>& free,
                       std::vector<std::unique_ptr<Record>>& spares, std::uint32_t slot);

    std::unique_ptr<detail::BulletParts> bt_;
    std::unique_ptr<detail::ConvexHullCache> hulls_;
    Vector3 gravity_{0, -9.81f, 0};
    std::array<std::uint32_t, 32> layerMatrix_{};
    bool matrixChanged_ = false;
    std::uint64_t bodyGeneration_ = 1;  // grows as bodies join or leave (or fail to); colliders compare it
    // Records live in slots (a handle's slot and generation find them); freed slots are reused.
    std::vector<std::unique_ptr<BodyRecord>> bodySlots_;
    std::vector<std::unique_ptr<ColliderRecord>> colliderSlots_;
    std::vector<std::uint32_t> freeBodySlots_, freeColliderSlots_;
    // Records of members that left, as new: cut pieces join and leave in play without allocating.
    std::vector<std::unique_ptr<BodyRecord>> spareBodies_;
    std::vector<std::unique_ptr<ColliderRecord>> spareColliders_;
    std::uint32_t nextGeneration_ = 1;
    std::vector<BodyRecord*> bodies_;          // in join order
    std::vector<ColliderRecord*> colliders_;   // in join order
    std::vector<PairRecord> records_;          // this step's, in the order Bullet's manifolds met them
    std::vector<PairKey> pairs_;               // one a touching pair, sorted by collider ids
    std::vector<PairRecord> previousRecords_;  // the step before; swapped with this step's each step
    std::vector<PairKey> previousPairs_;
    std::vector<Event> events_;
    // Delivery snapshots, used as stacks so that a handler's nested delivery appends above its caller's.
    std::vector<Handle<Behaviour>> behaviourScratch_;
    std::vector<std::shared_ptr<const TriggerBeginListener>> listenerScratch_;
    // Shared, so a listener being called stays alive while another one is removed.
    std::vector<std::pair<std::uint64_t, std::shared_ptr<const TriggerBeginListener>>> triggerListeners_;
    std::uint64_t nextListenerId_ = 1;
};

namespace Physics {
/// Engine-wide layer matrix of the current run.
void IgnoreLayerCollision(int a, int b, bool ignore = true);
bool GetIgnoreLayerCollision(int a, int b);
/// Ray query in the current run's world.
std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                  std::uint32_t layerMask = kAllLayers);
}  // namespace Physics

}  // namespace Engine
