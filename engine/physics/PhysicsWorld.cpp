#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Entity.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/rx/Triggers.h"
#include "engine/physics/BulletGlue.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConvexHull.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/Rigidbody.h"

namespace Engine {
namespace detail {
namespace {

bool IsTrigger(const btCollisionObject& o) { return (o.getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0; }

// Two convex shapes of a trigger pair. Its points feed no solver: all the contact report reads from them
// is whether the shapes touch, so one distance search between the shapes' cores settles it (no
// penetration depth, no contact cache), and it reports one point: at the gap between the rounded
// shapes, or at depth zero once the cores overlap.
class TriggerTouch : public btActivatingCollisionAlgorithm {
public:
    TriggerTouch(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* w0,
                 const btCollisionObjectWrapper* w1)
        : btActivatingCollisionAlgorithm(info, w0, w1) {}
    ~TriggerTouch() override {
        if (manifold_) m_dispatcher->releaseManifold(manifold_);
    }
    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1, const btDispatcherInfo&,
                          btManifoldResult* out) override {
        if (!manifold_) manifold_ = m_dispatcher->getNewManifold(w0->getCollisionObject(), w1->getCollisionObject());
        out->setPersistentManifold(manifold_);
        const auto* a = static_cast<const btConvexShape*>(w0->getCollisionShape());
        const auto* b = static_cast<const btConvexShape*>(w1->getCollisionShape());
        btGjkEpaSolver2::sResults r;
        if (btGjkEpaSolver2::Distance(a, w0->getWorldTransform(), b, w1->getWorldTransform(), guess_, r)) {
            const btVector3 towardA = r.witnesses[0] - r.witnesses[1];
            if (!towardA.fuzzyZero()) guess_ = towardA;
            const btScalar gap = r.distance - a->getMarginNonVirtual() - b->getMarginNonVirtual();
            out->addContactPoint(towardA.fuzzyZero() ? btVector3(0, 1, 0) : towardA.normalized(), r.witnesses[1], gap);
        } else {
            // The cores overlap (or the search gave up on shapes that barely touch).
            const btVector3& pa = w0->getWorldTransform().getOrigin();
            const btVector3& pb = w1->getWorldTransform().getOrigin();
            out->addContactPoint(btVector3(0, 1, 0), (pa + pb) * btScalar(0.5), 0);
        }
    }
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&, btManifoldResult*) override {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (manifold_) manifolds.push_back(manifold_);
    }

    struct CreateFunc : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* w0,
                                                       const btCollisionObjectWrapper* w1) override {
            return new (info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(TriggerTouch))) TriggerTouch(info, w0, w1);
        }
    };

private:
    btPersistentManifold* manifold_ = nullptr;
    btVector3 guess_{0, 1, 0};  // where the search last found the shapes apart: the next one starts from it
};

// Pairs are decided by the engine's rules (layers, statics, same body), both when the broadphase
// makes a pair and every step before the narrowphase runs it.
class Dispatcher : public btCollisionDispatcher {
public:
    Dispatcher(btCollisionConfiguration* config, const PhysicsWorld& owner)
        : btCollisionDispatcher(config),
          owner_(owner),
          convexPairs_(config->getCollisionAlgorithmCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE)) {
        setNearCallback(&Dispatcher::Near);
        searched_.resize(kSearchedSlots);
    }
    void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info, btDispatcher* dispatcher) override {
        ++pass_;
        btCollisionDispatcher::dispatchAllCollisionPairs(pairs, info, dispatcher);
    }
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        lastNeeded_ = owner_.ShouldPair(*a, *b);
        return lastNeeded_;
    }
    // Two convex shapes of a trigger pair (compound children included: their algorithms are found here
    // too) only ask whether they touch. Triangles keep the usual algorithm: the point a triangle mesh
    // reports says which mesh was touched.
    btCollisionAlgorithm* findAlgorithm(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                                        btPersistentManifold* shared, ebtDispatcherQueryType query) override {
        const int t0 = w0->getCollisionShape()->getShapeType(), t1 = w1->getCollisionShape()->getShapeType();
        if (query == BT_CONTACT_POINT_ALGORITHMS && (IsTrigger(*w0->getCollisionObject()) || IsTrigger(*w1->getCollisionObject())) &&
            t0 != TRIANGLE_SHAPE_PROXYTYPE && t1 != TRIANGLE_SHAPE_PROXYTYPE &&
            getCollisionConfiguration()->getCollisionAlgorithmCreateFunc(t0, t1) == convexPairs_) {
            btCollisionAlgorithmConstructionInfo info;
            info.m_dispatcher1 = this;
            info.m_manifold = shared;
            return triggerConvexPairs_.CreateCollisionAlgorithm(info, w0, w1);
        }
        return btCollisionDispatcher::findAlgorithm(w0, w1, shared, query);
    }

private:
    static void Near(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
        auto& self = static_cast<Dispatcher&>(dispatcher);
        const auto& o0 = *static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const auto& o1 = *static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        if (pair.m_algorithm) {
            self.manifolds_.resize(0);
            pair.m_algorithm->getAllContactManifolds(self.manifolds_);
            // Nothing stops a trigger's overlap, so a point kept from an earlier step can sink ever deeper
            // along its old normal and read as touching long after the shapes parted. A trigger pair's
            // points are found afresh every pass; they feed no solver, so nothing is lost.
            const bool trigger = IsTrigger(o0) || IsTrigger(o1);
            // The broadphase bounds are swept and padded; shapes whose own bounds lie farther apart than
            // a contact is kept at have no points to find, and the points they had are all past breaking.
            btScalar reach = -1;
            for (int i = 0; i < self.manifolds_.size(); ++i) reach = btMax(reach, self.manifolds_[i]->getContactBreakingThreshold());
            const bool apart = reach >= 0 && Apart(o0, o1, reach);
            if (trigger || apart)
                for (int i = 0; i < self.manifolds_.size(); ++i) self.manifolds_[i]->clearManifold();
            if (apart) return;
            // Two shapes in contact that have kept still against each other since their last search keep
            // the points it found, brought up to their poses (as any step does first): a search would find
            // the same contact again. A piece resting on the board or on another piece is a third of the
            // touching pairs' steps.
            if (!trigger && HasPoints(self.manifolds_) && self.owner_.ShouldPair(o0, o1))
                if (Searched* last = self.Find(pair.m_algorithm); last && last->pass + 1 == self.pass_ && Still(o0, o1, *last)) {
                    for (int i = 0; i < self.manifolds_.size(); ++i) {
                        btPersistentManifold& m = *self.manifolds_[i];
                        m.refreshContactPoints(m.getBody0()->getWorldTransform(), m.getBody1()->getWorldTransform());
                    }
                    last->pass = self.pass_;
                    return;
                }
        }
        defaultNearCallback(pair, dispatcher, info);
        if (pair.m_algorithm && !IsTrigger(o0) && !IsTrigger(o1))
            if (Searched* slot = self.Claim(pair.m_algorithm)) {
                slot->pass = self.pass_;
                slot->pose0In1 = o1.getWorldTransform().inverseTimes(o0.getWorldTransform());
                slot->pose1In0 = o0.getWorldTransform().inverseTimes(o1.getWorldTransform());
            }
        // A pair the engine's rules refuse now (a layer, state or shape change) keeps no points from
        // before: neither the solver nor the contact report may act on them. A refused pair's algorithm
        // was neither made nor run, so manifolds_ still lists its manifolds from above.
        if (!self.lastNeeded_ && pair.m_algorithm)
            for (int i = 0; i < self.manifolds_.size(); ++i) self.manifolds_[i]->clearManifold();
    }

    // A pair's last contact search: in which pass, and where each object stood in the other's frame.
    struct Searched {
        const void* pair = nullptr;  // the pair's algorithm, which lives as long as the pair
        std::uint64_t pass = 0;
        btTransform pose0In1, pose1In0;
    };
    // Each object's origin moved less than this in the other's frame, and turned less than kStillAngle.
    static constexpr btScalar kStillDistance = btScalar(0.0005);
    static constexpr btScalar kStillAngle = btScalar(0.0025);
    static constexpr std::size_t kSearchedSlots = 1024;  // a power of two
    static constexpr std::size_t kProbes = 8;

    static bool HasPoints(const btManifoldArray& manifolds) {
        for (int i = 0; i < manifolds.size(); ++i)
            if (manifolds[i]->getNumContacts() > 0) return true;
        return false;
    }

    static bool Still(const btCollisionObject& o0, const btCollisionObject& o1, const Searched& last) {
        const btTransform pose1In0 = o0.getWorldTransform().inverseTimes(o1.getWorldTransform());
        // The turn between two rotations from the trace of one times the other's transpose: 1 + 2 cos(angle).
        const btMatrix3x3& now = pose1In0.getBasis();
        const btMatrix3x3& then = last.pose1In0.getBasis();
        btScalar trace = 0;
        for (int r = 0; r < 3; ++r) trace += now[r].dot(then[r]);
        if (!(trace > 1 + 2 * btCos(kStillAngle))) return false;
        if ((pose1In0.getOrigin() - last.pose1In0.getOrigin()).length2() < kStillDistance * kStillDistance) return true;
        const btTransform pose0In1 = o1.getWorldTransform().inverseTimes(o0.getWorldTransform());
        return (pose0In1.getOrigin() - last.pose0In1.getOrigin()).length2() < kStillDistance * kStillDistance;
    }

    std::size_t SlotOf(const void* pair) const {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(pair) >> 4) * 0x9E3779B97F4A7C15ull >> 54) &
               (kSearchedSlots - 1);
    }
    Searched* Find(const void* pair) {
        for (std::size_t i = 0, at = SlotOf(pair); i < kProbes; ++i, at = (at + 1) & (kSearchedSlots - 1))
            if (searched_[at].pair == pair) return &searched_[at];
        return nullptr;
    }
    // The pair's slot, else one whose pair was not searched nor kept last pass; null when none is free.
    Searched* Claim(const void* pair) {
        if (Searched* own = Find(pair)) return own;
        for (std::size_t i = 0, at = SlotOf(pair); i < kProbes; ++i, at = (at + 1) & (kSearchedSlots - 1))
            if (!searched_[at].pair || searched_[at].pass + 1 < pass_) {
                searched_[at].pair = pair;
                return &searched_[at];
            }
        return nullptr;
    }

    // Whether the two shapes' own bounds are more than `reach` apart.
    static bool Apart(const btCollisionObject& o0, const btCollisionObject& o1, btScalar reach) {
        btVector3 lo0, hi0, lo1, hi1;
        o0.getCollisionShape()->getAabb(o0.getWorldTransform(), lo0, hi0);
        o1.getCollisionShape()->getAabb(o1.getWorldTransform(), lo1, hi1);
        const btVector3 pad(reach, reach, reach);
        return !TestAabbAgainstAabb2(lo0 - pad, hi0 + pad, lo1, hi1);
    }

    const PhysicsWorld& owner_;
    btCollisionAlgorithmCreateFunc* const convexPairs_;  // what two convex shapes use by default
    TriggerTouch::CreateFunc triggerConvexPairs_;
    btManifoldArray manifolds_;  // reused for every pair
    std::vector<Searched> searched_;  // by the pair's algorithm: open addressing, a few probes
    std::uint64_t pass_ = 1;          // collision passes so far
    bool lastNeeded_ = true;     // what needsCollision said for the pair being processed
};

class PairFilter : public btOverlapFilterCallback {
public:
    explicit PairFilter(const PhysicsWorld& owner) : owner_(owner) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        return owner_.ShouldPair(*static_cast<const btCollisionObject*>(p0->m_clientObject),
                                 *static_cast<const btCollisionObject*>(p1->m_clientObject));
    }

private:
    const PhysicsWorld& owner_;
};

}  // namespace

struct BulletParts {
    explicit BulletParts(const PhysicsWorld& owner)
        : config(PoolSizes()), dispatcher(&config, owner), filter(owner), world(&dispatcher, &broadphase, &solver, &config) {
        world.getPairCache()->setOverlapFilterCallback(&filter);
        // The solver stops iterating once its corrections have settled (their squares summing to under
        // (3 mm/s)^2) instead of always running all ten passes: most islands are a piece on the board.
        world.getSolverInfo().m_leastSquaresResidualThreshold = btScalar(1e-5);
        // Only objects that may move have their bounds worked out each step; a static collider's are
        // brought up to date when it is placed (PlaceColliderObject).
        world.setForceUpdateAllAabbs(false);
    }
    // Bullet's pools are written through when made, so their whole size stays resident (4096 entries
    // each: about 4 MB). A level needs far fewer; past the pool Bullet falls back to the heap.
    static btDefaultCollisionConstructionInfo PoolSizes() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 512;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
        return info;
    }
    btDefaultCollisionConfiguration config;
    Dispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    PairFilter filter;
    btDiscreteDynamicsWorld world;
};

}  // namespace detail

namespace {
// Manifold points farther apart than this do not count as touching.
constexpr float kTouchSlop = 0.005f;
constexpr float kPoseEpsilon = 1e-5f;

struct Side {
    bool valid = false;
    bool bodyObject = false;
    bool trigger = false;
    bool moving = false;   // belongs to a body, kinematic or dynamic
    bool dynamic = false;  // belongs to a dynamic body
    const detail::BodyRecord* body = nullptr;
    int layer = 0;
};

Side Describe(const btCollisionObject& o) {
    Side s;
    if (o.getUserIndex() == detail::kBodyObject) {
        const auto& rb = *static_cast<const detail::BodyRecord*>(o.getUserPointer());
        s.valid = !rb.solids.empty();
        s.bodyObject = true;
        s.moving = true;
        s.dynamic = !rb.owner->IsKinematic();
        s.body = &rb;
        s.layer = rb.owner->GetEntity().Layer();
    } else if (o.getUserIndex() == detail::kColliderObject) {
        const auto& c = *static_cast<const detail::ColliderRecord*>(o.getUserPointer());
        s.valid = true;
        s.trigger = c.owner->IsTrigger();
        s.layer = c.owner->GetEntity().Layer();
        // Kinematic objects move: a trigger riding on a body, or a character mover.
        if (o.isKinematicObject()) {
            s.body = c.body;
            s.moving = true;
            s.dynamic = s.body && !s.body->owner->IsKinematic();
        }
    }
    return s;
}

// The collider an object stands for when it stands for just one; null for a compound body (or none).
const detail::ColliderRecord* SoleCollider(const btCollisionObject& o) {
    if (o.getUserIndex() == detail::kColliderObject) return static_cast<const detail::ColliderRecord*>(o.getUserPointer());
    if (o.getUserIndex() != detail::kBodyObject) return nullptr;
    const auto& solids = static_cast<const detail::BodyRecord*>(o.getUserPointer())->solids;
    return solids.size() == 1 ? solids.front() : nullptr;
}

bool Near(const Vector3& a, const Vector3& b) { return glm::all(glm::lessThanEqual(glm::abs(a - b), Vector3(kPoseEpsilon))); }
bool Near(const Quaternion& a, const Quaternion& b) { return std::abs(glm::dot(a, b)) > 1 - kPoseEpsilon; }

Vector3 AbsScale(const Transform& t) { return glm::abs(t.LossyScale()); }

// World pose of a collider's shape centre.
void ShapePose(const Collider& c, Vector3& position, Quaternion& rotation) {
    const Transform& t = c.GetTransform();
    rotation = t.Rotation();
    position = t.TransformPoint(c.Center());
}

// Whether a child pose within a body is the body's own: a shape there can stand as the body's shape.
bool IsIdentity(const Vector3& offset, const Quaternion& rotation) {
    constexpr float kTurnEpsilon = 1e-6f;
    return Near(offset, Vector3(0)) && std::abs(rotation.x) <= kTurnEpsilon && std::abs(rotation.y) <= kTurnEpsilon &&
           std::abs(rotation.z) <= kTurnEpsilon;
}

void CheckLayer(int layer) {
    if (layer < 0 || layer > 31) throw EngineError("physics layer " + std::to_string(layer) + " is outside 0..31");
}
}  // namespace

PhysicsWorld::PhysicsWorld()
    : bt_(std::make_unique<detail::BulletParts>(*this)), hulls_(std::make_unique<detail::ConvexHullCache>()) {
    bt_->world.setGravity(detail::ToBt(gravity_));
    // Room for a busy level's contacts from the start, so play does not grow the lists a few at a time.
    constexpr std::size_t kTypicalPairs = 128;
    for (auto* records : {&records_, &previousRecords_}) records->reserve(kTypicalPairs);
    for (auto* pairs : {&pairs_, &previousPairs_}) pairs->reserve(kTypicalPairs);
    events_.reserve(2 * kTypicalPairs);
    behaviourScratch_.reserve(32);
    listenerScratch_.reserve(8);
    // And for a busy level's bodies and colliders, so that pieces joining and leaving do not grow the lists.
    constexpr std::size_t kTypicalMembers = 256;
    for (auto* list : {&freeBodySlots_, &freeColliderSlots_}) list->reserve(kTypicalMembers);
    bodySlots_.reserve(kTypicalMembers);
    colliderSlots_.reserve(kTypicalMembers);
    // Records kept for members to come: enough for the pieces of a level's cuts (a level's own bodies,
    // made as it loads, take new ones once these are gone).
    constexpr std::size_t kSpares = 32;
    spareBodies_.reserve(kSpares);
    spareColliders_.reserve(kSpares);
    // A few records ready before any member has left: the first pieces cut in a run take these.
    constexpr std::size_t kFirstSpares = 16;
    for (std::size_t i = 0; i < kFirstSpares; ++i) {
        spareBodies_.push_back(std::make_unique<BodyRecord>());
        spareBodies_.back()->solids.reserve(4);
        spareColliders_.push_back(std::make_unique<ColliderRecord>());
    }
    bodies_.reserve(kTypicalMembers);
    colliders_.reserve(kTypicalMembers);
    // Every trigger begin also feeds the entity's reactive trigger stream.
    OnTriggerBegin([](Entity& receiver, Collider&, Collider& other) {
        Rx::NotifyTriggerBegin(receiver, Handle<Collider>(&other));
    });
}

PhysicsWorld::~PhysicsWorld() {
    // Components normally leave before the world goes; anything left is detached without touching it.
    for (BodyRecord* b : bodies_) {
        RemoveBodyObject(*b);
        b->owner->Detach();
    }
    for (ColliderRecord* c : colliders_) {
        RemoveColliderObject(*c);
        c->owner->Detach();
    }
}

PhysicsWorld& PhysicsWorld::Current() { return Of(Runtime::Current()); }

PhysicsWorld& PhysicsWorld::Of(Runtime& runtime) {
    if (auto* w = runtime.FindModule<PhysicsWorld>()) return *w;
    return runtime.AddModule(std::make_unique<PhysicsWorld>());
}

btDiscreteDynamicsWorld& PhysicsWorld::Bullet() { return bt_->world; }

void PhysicsWorld::SetGravity(const Vector3& g) {
    gravity_ = g;
    bt_->world.setGravity(detail::ToBt(g));
    for (BodyRecord* b : bodies_) Refresh(*b);
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    CheckLayer(a);
    CheckLayer(b);
    const std::uint32_t bitA = 1u << a, bitB = 1u << b;
    if (GetIgnoreLayerCollision(a, b) == ignore) return;  // repeating it changes nothing
    if (ignore) {
        layerMatrix_[a] |= bitB;
        layerMatrix_[b] |= bitA;
    } else {
        layerMatrix_[a] &= ~bitB;
        layerMatrix_[b] &= ~bitA;
    }
    matrixChanged_ = true;
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    CheckLayer(a);
    CheckLayer(b);
    return (layerMatrix_[a] & (1u << b)) != 0;
}

bool PhysicsWorld::LayersCollide(int a, int b) const { return (layerMatrix_[a] & (1u << b)) == 0; }

bool PhysicsWorld::ShouldPair(const btCollisionObject& a, const btCollisionObject& b) const {
    const Side sa = Describe(a), sb = Describe(b);
    if (!sa.valid || !sb.valid) return false;
    if (sa.body && sa.body == sb.body) return false;
    if (!LayersCollide(sa.layer, sb.layer)) return false;
    // Triggers need something that moves; solid contacts need something dynamic.
    if (sa.trigger || sb.trigger) return sa.moving || sb.moving;
    return sa.dynamic || sb.dynamic;
}

Collider* PhysicsWorld::ColliderOf(const btCollisionObject& o, int part, int index, const Vector3& point) const {
    const ColliderRecord* c = RecordOf(o, part, index, point);
    return c ? c->owner : nullptr;
}

const detail::ColliderRecord* PhysicsWorld::RecordOf(const btCollisionObject& o, int part, int index, const Vector3& point) const {
    if (o.getUserIndex() == detail::kColliderObject) return static_cast<const ColliderRecord*>(o.getUserPointer());
    if (o.getUserIndex() != detail::kBodyObject) return nullptr;
    const auto& solids = static_cast<const BodyRecord*>(o.getUserPointer())->solids;
    if (solids.empty()) return nullptr;
    if (solids.size() == 1) return solids.front();
    // A compound child reports part -1 and its child index.
    if (part < 0 && index >= 0 && index < static_cast<int>(solids.size())) return solids[static_cast<std::size_t>(index)];
    // A triangle mesh child overwrites them with its own part and triangle: take the mesh child
    // whose bounds hold the point.
    const auto* compound = static_cast<const btCompoundShape*>(o.getCollisionShape());
    const ColliderRecord* fallback = nullptr;
    for (int i = 0; i < compound->getNumChildShapes() && i < static_cast<int>(solids.size()); ++i) {
        const btCollisionShape* child = compound->getChildShape(i);
        if (!child->isConcave()) continue;
        btVector3 lo, hi;
        child->getAabb(o.getWorldTransform() * compound->getChildTransform(i), lo, hi);
        const btVector3 p = detail::ToBt(point);
        const btScalar slack = 0.01f;
        const ColliderRecord* c = solids[static_cast<std::size_t>(i)];
        if (!fallback) fallback = c;
        if (p.x() >= lo.x() - slack && p.y() >= lo.y() - slack && p.z() >= lo.z() - slack && p.x() <= hi.x() + slack &&
            p.y() <= hi.y() + slack && p.z() <= hi.z() + slack)
            return c;
    }
    return fallback ? fallback : solids.front();
}

// ---- records ----

namespace detail {
BodyRecord::BodyRecord() {
    compound = std::make_unique<btCompoundShape>(true, 0);
    placeholder = std::make_unique<btSphereShape>(0.05f);
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, placeholder.get(), btVector3(1, 1, 1));
    body = std::make_unique<btRigidBody>(info);
    body->setUserIndex(kBodyObject);
    body->setUserPointer(this);
    body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body->setActivationState(DISABLE_DEACTIVATION);
}
BodyRecord::~BodyRecord() = default;
ColliderRecord::ColliderRecord() = default;
ColliderRecord::~ColliderRecord() = default;
}  // namespace detail

template <class Record>
std::unique_ptr<Record> PhysicsWorld::TakeRecord(std::vector<std::unique_ptr<Record>>& spares) {
    if (spares.empty()) return std::make_unique<Record>();
    std::unique_ptr<Record> record = std::move(spares.back());
    spares.pop_back();
    return record;
}

template <class Record>
void PhysicsWorld::Remove(std::vector<std::unique_ptr<Record>>& slots, std::vector<std::uint32_t>& free,
                          std::vector<std::unique_ptr<Record>>& spares, std::uint32_t slot) {
    free.push_back(slot);
    std::unique_ptr<Record> record = std::move(slots[slot]);
    if (spares.size() == spares.capacity()) return;  // enough kept: this one is freed
    // Made again in its own storage, so a later member gets exactly what a new record is; only the
    // storage of a body's solid list is carried over.
    Record* r = record.get();
    if constexpr (std::is_same_v<Record, BodyRecord>) {
        std::vector<ColliderRecord*> solids = std::move(r->solids);
        std::destroy_at(r);
        std::construct_at(r);
        solids.clear();
        r->solids = std::move(solids);
    } else {
        std::destroy_at(r);
        std::construct_at(r);
    }
    spares.push_back(std::move(record));
}

template <class Record>
PhysicsHandle PhysicsWorld::Store(std::vector<std::unique_ptr<Record>>& slots, std::vector<std::uint32_t>& free,
                                  std::uint32_t& generation, std::unique_ptr<Record> record) {
    record->generation = generation++;
    std::uint32_t slot;
    if (!free.empty()) {
        slot = free.back();
        free.pop_back();
        slots[slot] = std::move(record);
    } else {
        slot = static_cast<std::uint32_t>(slots.size());
        slots.push_back(std::move(record));
    }
    return {slot, slots[slot]->generation};
}

namespace {
template <class Record>
Record& Find(const std::vector<std::unique_ptr<Record>>& slots, PhysicsHandle h, const char* what) {
    if (h.slot >= slots.size() || !slots[h.slot] || slots[h.slot]->generation != h.generation)
        throw EngineError(std::string("physics world: a ") + what + " handle names no record (the component left the world)");
    return *slots[h.slot];
}
}  // namespace

detail::BodyRecord& PhysicsWorld::Body(PhysicsHandle h) const { return Find(bodySlots_, h, "body"); }
detail::ColliderRecord& PhysicsWorld::ColliderAt(PhysicsHandle h) const { return Find(colliderSlots_, h, "collider"); }

// ---- membership ----

PhysicsHandle PhysicsWorld::AddBody(Rigidbody& body) {
    ++bodyGeneration_;
    std::unique_ptr<BodyRecord> record = TakeRecord(spareBodies_);
    BodyRecord& b = *record;
    b.owner = &body;
    b.solids.reserve(4);  // now, not when its colliders join it at the next sync
    const PhysicsHandle h = Store(bodySlots_, freeBodySlots_, nextGeneration_, std::move(record));
    bodies_.push_back(&b);
    PlaceBody(b, body.GetTransform().Position(), body.GetTransform().Rotation());
    b.syncedStamp = body.GetTransform().ChangeStamp();
    b.appliedKinematic = body.IsKinematic();
    b.shapeDirty = true;
    return h;
}

void PhysicsWorld::RemoveBody(PhysicsHandle h) {
    BodyRecord& b = Body(h);
    ++bodyGeneration_;
    RemoveBodyObject(b);
    // Its colliders become static (or join a body further up) at the next sync.
    for (ColliderRecord* c : colliders_)
        if (c->body == &b) {
            RemoveColliderObject(*c);
            c->body = nullptr;
            c->shapeDirty = true;
        }
    while (b.compound->getNumChildShapes() > 0) b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
    b.solids.clear();
    b.body->setCollisionShape(b.placeholder.get());
    bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), &b), bodies_.end());
    Remove(bodySlots_, freeBodySlots_, spareBodies_, h.slot);
}

PhysicsHandle PhysicsWorld::AddCollider(Collider& collider) {
    std::unique_ptr<ColliderRecord> record = TakeRecord(spareColliders_);
    ColliderRecord& c = *record;
    c.owner = &collider;
    const PhysicsHandle h = Store(colliderSlots_, freeColliderSlots_, nextGeneration_, std::move(record));
    colliders_.push_back(&c);
    return h;
}

void PhysicsWorld::RemoveCollider(PhysicsHandle h) {
    ColliderRecord& c = ColliderAt(h);
    EndPairsOf(*c.owner);
    // At once: the compound must not keep a shape that is freed with the record.
    LeaveBodyShape(c);
    RemoveColliderObject(c);
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), &c), colliders_.end());
    Remove(colliderSlots_, freeColliderSlots_, spareColliders_, h.slot);
}

void PhysicsWorld::LeaveBodyShape(ColliderRecord& c) {
    BodyRecord* b = c.body;
    if (!b) return;
    auto& s = b->solids;
    if (std::find(s.begin(), s.end(), &c) == s.end()) return;
    s.erase(std::remove(s.begin(), s.end(), &c), s.end());
    RebuildBodyShape(*b);
}

void PhysicsWorld::ColliderChanged(PhysicsHandle h) { ColliderAt(h).shapeDirty = true; }

Rigidbody* PhysicsWorld::SimulatedRigidbody(PhysicsHandle h) const {
    const ColliderRecord& c = ColliderAt(h);
    return c.body ? c.body->owner : nullptr;
}

const btCollisionShape* PhysicsWorld::ColliderShape(PhysicsHandle h) const { return ColliderAt(h).built.shape.get(); }

const btCollisionObject* PhysicsWorld::ColliderObject(PhysicsHandle h) const { return ColliderAt(h).object.get(); }

void PhysicsWorld::RefreshBody(PhysicsHandle h) { Refresh(Body(h)); }

void PhysicsWorld::Refresh(BodyRecord& b) {
    btRigidBody& r = *b.body;
    const Rigidbody& rb = *b.owner;
    const bool wasIn = b.inWorld;
    if (wasIn) RemoveBodyObject(b);
    const bool switched = b.appliedKinematic != rb.IsKinematic();
    int flags = r.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (rb.IsKinematic()) {
        r.setMassProps(0, btVector3(0, 0, 0));
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    } else {
        btVector3 inertia(0, 0, 0);
        r.getCollisionShape()->calculateLocalInertia(rb.Mass(), inertia);
        r.setMassProps(rb.Mass(), inertia);
    }
    r.setCollisionFlags(flags);
    r.updateInertiaTensor();
    if (switched) {
        // A body switched either way starts from rest; the kinematic one follows its transform from here.
        r.setLinearVelocity(btVector3(0, 0, 0));
        r.setAngularVelocity(btVector3(0, 0, 0));
        PlaceBody(b, rb.GetTransform().Position(), rb.GetTransform().Rotation());
        b.syncedStamp = rb.GetTransform().ChangeStamp();
        b.appliedKinematic = rb.IsKinematic();
    }
    if (wasIn) AddBodyObject(b);
}

// ---- what bodies ask ----

void PhysicsWorld::PlaceBody(BodyRecord& b, const Vector3& position, const Quaternion& rotation) {
    const btTransform t = detail::ToBt(position + rotation * b.centerOfMass, rotation);
    // A kinematic body keeps its interpolation pose, so Bullet derives its velocity from the move.
    if (b.owner->IsKinematic())
        b.body->setWorldTransform(t);
    else
        b.body->setCenterOfMassTransform(t);
}

void PhysicsWorld::EntityPose(const BodyRecord& b, Vector3& position, Quaternion& rotation) {
    const btTransform& t = b.body->getWorldTransform();
    rotation = detail::FromBt(t.getRotation());
    position = detail::FromBt(t.getOrigin()) - rotation * b.centerOfMass;
}

Vector3 PhysicsWorld::Velocity(PhysicsHandle h) const { return detail::FromBt(Body(h).body->getLinearVelocity()); }

void PhysicsWorld::SetVelocity(PhysicsHandle h, const Vector3& v) { Body(h).body->setLinearVelocity(detail::ToBt(v)); }

Vector3 PhysicsWorld::AngularVelocity(PhysicsHandle h) const { return detail::FromBt(Body(h).body->getAngularVelocity()); }

void PhysicsWorld::SetAngularVelocity(PhysicsHandle h, const Vector3& w) {
    Body(h).body->setAngularVelocity(detail::ToBt(w));
}

Vector3 PhysicsWorld::BodyPosition(PhysicsHandle h) const {
    const BodyRecord& b = Body(h);
    const Transform& t = b.owner->GetTransform();
    // Until the next sync, a transform moved by code is ahead of the body.
    if (t.ChangeStamp() != b.syncedStamp) return t.Position();
    Vector3 p;
    Quaternion q;
    EntityPose(b, p, q);
    return p;
}

Quaternion PhysicsWorld::BodyRotation(PhysicsHandle h) const {
    const BodyRecord& b = Body(h);
    const Transform& t = b.owner->GetTransform();
    if (t.ChangeStamp() != b.syncedStamp) return t.Rotation();
    return detail::FromBt(b.body->getWorldTransform().getRotation());
}

void PhysicsWorld::PlaceBodyAtTransform(PhysicsHandle h) {
    BodyRecord& b = Body(h);
    const Transform& t = b.owner->GetTransform();
    PlaceBody(b, t.Position(), t.Rotation());
    b.syncedStamp = t.ChangeStamp();
}

namespace {
// Turns a force or torque into what the next step applies: an impulse, or a change of velocity.
void AddPending(Vector3& impulse, Vector3& change, const Vector3& value, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force: impulse += value * Time::FixedDeltaTime(); break;
        case ForceMode::Impulse: impulse += value; break;
        case ForceMode::Acceleration: change += value * Time::FixedDeltaTime(); break;
        case ForceMode::VelocityChange: change += value; break;
    }
}
}  // namespace

void PhysicsWorld::AddForce(PhysicsHandle h, const Vector3& force, ForceMode mode) {
    BodyRecord& b = Body(h);
    AddPending(b.pendingImpulse, b.pendingVelocityChange, force, mode);
}

void PhysicsWorld::AddTorque(PhysicsHandle h, const Vector3& torque, ForceMode mode) {
    BodyRecord& b = Body(h);
    AddPending(b.pendingAngularImpulse, b.pendingAngularChange, torque, mode);
}

std::vector<Collider*> PhysicsWorld::SolidColliders(PhysicsHandle h) const {
    std::vector<Collider*> out;
    for (const ColliderRecord* c : Body(h).solids) out.push_back(c->owner);
    return out;
}

Vector3 PhysicsWorld::CenterOfMass(PhysicsHandle h) const { return Body(h).centerOfMass; }

void PhysicsWorld::AddBodyObject(BodyRecord& b) {
    if (b.inWorld) return;
    const Rigidbody& rb = *b.owner;
    bt_->world.addRigidBody(b.body.get());
    b.body->setGravity(rb.UseGravity() && !rb.IsKinematic() ? detail::ToBt(gravity_) : btVector3(0, 0, 0));
    b.body->setActivationState(DISABLE_DEACTIVATION);
    b.inWorld = true;
}

void PhysicsWorld::RemoveBodyObject(BodyRecord& b) {
    if (!b.inWorld) return;
    bt_->world.removeRigidBody(b.body.get());
    b.inWorld = false;
}

void PhysicsWorld::AddColliderObject(ColliderRecord& c) {
    if (c.objectInWorld || !c.built.shape) return;
    if (!c.object) {
        c.object = std::make_unique<btCollisionObject>();
        c.object->setUserIndex(detail::kColliderObject);
        c.object->setUserPointer(&c);
    }
    btCollisionObject& o = *c.object;
    o.setCollisionShape(c.built.shape.get());
    int flags = o.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // A trigger riding on a body and a character mover are kinematic; any other collider on its own is static.
    flags |= c.body || !c.owner->JoinsBodies() ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (c.owner->IsTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    // A static collider rests (the step skips its bounds); the rest stay awake.
    o.setActivationState(o.isStaticObject() ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
    PlaceColliderObject(c);
    bt_->world.addCollisionObject(&o);
    c.objectInWorld = true;
    // Bullet enters the bounds unpadded; the step pads them by the contact distance, which a resting
    // static collider needs from the start.
    if (!o.isActive()) bt_->world.updateSingleAabb(&o);
}

void PhysicsWorld::RemoveColliderObject(ColliderRecord& c) {
    if (!c.objectInWorld) return;
    bt_->world.removeCollisionObject(c.object.get());
    c.objectInWorld = false;
}

void PhysicsWorld::PlaceColliderObject(ColliderRecord& c) {
    if (!c.object) return;
    btTransform t;
    if (c.body) {
        Vector3 p;
        Quaternion q;
        EntityPose(*c.body, p, q);
        t = detail::ToBt(p, q) * detail::ToBt(c.localPosition, c.localRotation);
    } else {
        Vector3 p;
        Quaternion q;
        ShapePose(*c.owner, p, q);
        t = detail::ToBt(p, q);
    }
    c.object->setWorldTransform(t);
    c.object->setInterpolationWorldTransform(t);
    if (c.objectInWorld && !c.object->isActive()) bt_->world.updateSingleAabb(c.object.get());
}

// ---- syncing from transforms ----

void PhysicsWorld::SyncBody(BodyRecord& b) {
    const Rigidbody& rb = *b.owner;
    const Transform& t = rb.GetTransform();
    const std::uint64_t stamp = t.ChangeStamp();
    if (stamp != b.syncedStamp) {
        // Moved by code since the last step: the body goes where the transform is.
        PlaceBody(b, t.Position(), t.Rotation());
        b.syncedStamp = stamp;
    }
    if (b.inWorld && rb.GetEntity().Layer() != b.body->getUserIndex2()) {
        // A new layer may allow pairs the broadphase refused before: make its pairs afresh.
        b.body->setUserIndex2(rb.GetEntity().Layer());
        bt_->world.refreshBroadphaseProxy(b.body.get());
    }
}

void PhysicsWorld::SyncCollider(ColliderRecord& c) {
    const Collider& owner = *c.owner;
    // The body above is searched for again only when it can have changed: a body joined or left, or the
    // collider or an ancestor moved or changed parent (a body on the collider's own entity stays nearest).
    const std::uint64_t stamp = owner.GetTransform().ChangeStamp();
    // Untouched since the last sync (write-back keeps a body's own colliders current): nothing to do.
    // Scale, pose and parent changes all move the stamp.
    if (stamp == c.syncedStamp && !c.shapeDirty && c.bodyGeneration == bodyGeneration_ &&
        owner.GetEntity().Layer() == c.syncedLayer)
        return;
    const bool sameBody = c.bodyGeneration == bodyGeneration_ &&
                          (stamp == c.syncedStamp || (c.body && &c.body->owner->GetEntity() == &owner.GetEntity()));
    BodyRecord* want = c.body;
    if (!sameBody) {
        // A body of another world, or one this world refused, has no record here.
        const Rigidbody* attached = owner.AttachedRigidbody();
        want = attached && attached->World() == this ? &Body(attached->RecordHandle()) : nullptr;
    }
    c.bodyGeneration = bodyGeneration_;
    const Vector3 scale = AbsScale(owner.GetTransform());
    const bool rebuild = c.shapeDirty || want != c.body || !Near(scale, c.builtScale);
    if (rebuild) {
        LeaveBodyShape(c);
        RemoveColliderObject(c);
        c.built.shape.reset();
        c.built.triangles.reset();
        c.shapeDirty = false;
        c.builtScale = scale;
        c.body = want;
        try {
            c.built = owner.BuildShape(scale);
            c.reportedShapeError = false;
        } catch (...) {
            // Reported once per rebuild; the collider takes no part until it can be built.
            if (!c.reportedShapeError && Runtime::HasCurrent())
                Runtime::Current().ReportError(std::current_exception(), Runtime::Describe("collider shape", &owner));
            c.reportedShapeError = true;
            return;
        }
        c.syncedStamp = 0;
        c.syncedLayer = owner.GetEntity().Layer();
        if (want && !owner.IsTrigger()) {
            if (!owner.SuitsDynamicBody() && !want->owner->IsKinematic())
                Log::Warning("a non-convex MeshCollider on a dynamic body collides only with convex shapes; "
                             "make it convex",
                             &owner);
            want->solids.push_back(&c);
            want->shapeDirty = true;
            return;
        }
        if (want) ComputeLocalPose(c);
        AddColliderObject(c);
        c.syncedStamp = owner.GetTransform().ChangeStamp();
        return;
    }
    if (!c.built.shape) return;
    if (stamp != c.syncedStamp) {
        c.syncedStamp = stamp;
        if (c.body) {
            // Only a change of the collider's pose within its body needs the shape rebuilt; on the
            // body's own entity that pose moves only with the centre or the scale, which rebuild anyway.
            if (&c.body->owner->GetEntity() != &owner.GetEntity() && ComputeLocalPose(c) && !owner.IsTrigger())
                c.body->shapeDirty = true;
        } else if (c.objectInWorld) {
            PlaceColliderObject(c);
        }
    }
    const int layer = owner.GetEntity().Layer();
    if (layer != c.syncedLayer) {
        c.syncedLayer = layer;
        if (c.objectInWorld) bt_->world.refreshBroadphaseProxy(c.object.get());
    }
}

bool PhysicsWorld::ComputeLocalPose(ColliderRecord& c) {
    Vector3 p;
    Quaternion q;
    ShapePose(*c.owner, p, q);
    const Transform& bt = c.body->owner->GetTransform();
    const Quaternion inv = glm::inverse(bt.Rotation());
    const Vector3 lp = inv * (p - bt.Position());
    const Quaternion lq = glm::normalize(inv * q);
    if (Near(lp, c.localPosition) && Near(lq, c.localRotation)) return false;
    c.localPosition = lp;
    c.localRotation = lq;
    return true;
}

void PhysicsWorld::RebuildBodyShape(BodyRecord& b) {
    RemoveBodyObject(b);
    const Rigidbody& rb = *b.owner;
    btCompoundShape& compound = *b.compound;
    while (compound.getNumChildShapes() > 0) compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
    // The centre of mass is the volume-weighted centre of the colliders' bounds, so a part whose
    // mesh lies away from its entity's origin still turns about its own middle.
    Vector3 weighted(0);
    float total = 0;
    for (ColliderRecord* c : b.solids) {
        ComputeLocalPose(*c);
        btVector3 lo, hi;
        c->built.shape->getAabb(detail::ToBt(c->localPosition, c->localRotation), lo, hi);
        const btVector3 size = hi - lo;
        const float volume = std::max(size.x() * size.y() * size.z(), 1e-9f);
        weighted += detail::FromBt((lo + hi) * 0.5f) * volume;
        total += volume;
    }
    b.centerOfMass = total > 0 ? weighted / total : Vector3(0);
    // A lone convex collider that sits at the centre of mass unturned is the body's shape itself;
    // several colliders, a turned one or a triangle mesh need the compound.
    btCollisionShape* shape = b.placeholder.get();
    if (b.solids.size() == 1 && b.solids[0]->built.shape->isConvex() &&
        IsIdentity(b.solids[0]->localPosition - b.centerOfMass, b.solids[0]->localRotation)) {
        shape = b.solids[0]->built.shape.get();
    } else if (!b.solids.empty()) {
        for (ColliderRecord* c : b.solids)
            compound.addChildShape(detail::ToBt(c->localPosition - b.centerOfMass, c->localRotation), c->built.shape.get());
        shape = b.compound.get();
    }
    PlaceBody(b, rb.GetTransform().Position(), rb.GetTransform().Rotation());
    b.syncedStamp = rb.GetTransform().ChangeStamp();
    b.body->setCollisionShape(shape);
    b.shapeDirty = false;
    b.body->setUserIndex2(rb.GetEntity().Layer());
    Refresh(b);  // mass and inertia follow the new shape
    AddBodyObject(b);
}

void PhysicsWorld::SyncTransforms() {
    SyncState();
    bt_->world.updateAabbs();
}

void PhysicsWorld::SyncState() {
    if (matrixChanged_) {
        // Pairs were made (or refused) under the old matrix: make every pair afresh.
        matrixChanged_ = false;
        btCollisionObjectArray& objects = bt_->world.getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i)
            if (objects[i]->getBroadphaseHandle()) bt_->world.refreshBroadphaseProxy(objects[i]);
    }
    for (BodyRecord* b : bodies_) SyncBody(*b);
    // Index walk: a failing shape is reported through the runtime, which must not disturb the list.
    for (std::size_t i = 0; i < colliders_.size(); ++i) SyncCollider(*colliders_[i]);
    for (BodyRecord* b : bodies_)
        if (b->shapeDirty || !b->inWorld) RebuildBodyShape(*b);
    for (ColliderRecord* c : colliders_)
        if (c->body && c->objectInWorld) PlaceColliderObject(*c);
}

// ---- the step ----

void PhysicsWorld::ApplyPending(BodyRecord& b, float step) {
    btRigidBody& r = *b.body;
    const Rigidbody& rb = *b.owner;
    if (!rb.IsKinematic()) {
        const unsigned k = rb.Constraints();
        const auto free = [k](unsigned bit) { return (k & bit) ? 0.0f : 1.0f; };
        r.setLinearFactor(btVector3(free(kFreezePositionX), free(kFreezePositionY), free(kFreezePositionZ)));
        r.setAngularFactor(btVector3(free(kFreezeRotationX), free(kFreezeRotationY), free(kFreezeRotationZ)));
        r.applyCentralImpulse(detail::ToBt(b.pendingImpulse));
        r.setLinearVelocity(r.getLinearVelocity() + detail::ToBt(b.pendingVelocityChange));
        r.applyTorqueImpulse(detail::ToBt(b.pendingAngularImpulse));
        r.setAngularVelocity(r.getAngularVelocity() + detail::ToBt(b.pendingAngularChange));
        // Drag d scales the velocity by 1 / (1 + d * step) each step; Bullet's damping is per second.
        // Worked out again only when the drag or the step changes: pow is most of this function.
        if (step != b.dampedStep || rb.Drag() != b.dampedDrag || rb.AngularDrag() != b.dampedAngularDrag) {
            const auto damping = [step](float drag) {
                if (drag <= 0 || step <= 0) return 0.0f;
                return 1.0f - std::pow(1.0f / (1.0f + drag * step), 1.0f / step);
            };
            r.setDamping(damping(rb.Drag()), damping(rb.AngularDrag()));
            b.dampedStep = step;
            b.dampedDrag = rb.Drag();
            b.dampedAngularDrag = rb.AngularDrag();
        }
        r.setGravity(rb.UseGravity() ? detail::ToBt(gravity_) : btVector3(0, 0, 0));
        // Frozen axes also drop what code or forces put on them, so the body truly keeps them.
        r.setLinearVelocity(r.getLinearFactor() * r.getLinearVelocity());
        r.setAngularVelocity(r.getAngularFactor() * r.getAngularVelocity());
    }
    // Forces on a kinematic body are dropped, as they would be on a static one.
    b.pendingImpulse = b.pendingVelocityChange = b.pendingAngularImpulse = b.pendingAngularChange = Vector3(0);
}


void PhysicsWorld::WriteBack() {
    for (BodyRecord* b : bodies_) {
        if (b->owner->IsKinematic() || !b->inWorld) continue;
        Vector3 p;
        Quaternion q;
        EntityPose(*b, p, q);
        Transform& t = b->owner->GetTransform();
        b->writtenFromStamp = t.ChangeStamp();
        t.SetPositionAndRotation(p, q);
        b->syncedStamp = b->writtenToStamp = t.ChangeStamp();
    }
    for (ColliderRecord* c : colliders_) {
        BodyRecord* b = c->body;
        if (!b) continue;
        // A collider on the body's own entity that was in step before the write-back still is: its
        // pose within the body and its scale did not change.
        if (&c->owner->GetEntity() == &b->owner->GetEntity() && b->inWorld && !b->owner->IsKinematic() &&
            c->syncedStamp == b->writtenFromStamp)
            c->syncedStamp = b->writtenToStamp;
        if (c->objectInWorld) PlaceColliderObject(*c);
    }
}

namespace {
bool KeyLess(std::uint64_t a0, std::uint64_t a1, std::uint64_t b0, std::uint64_t b1) {
    return a0 != b0 ? a0 < b0 : a1 < b1;
}
}  // namespace

void PhysicsWorld::Simulate(float step) {
    // The step brings every bound up to date itself before it looks for pairs.
    SyncState();
    for (BodyRecord* b : bodies_) {
        ApplyPending(*b, step);
        b->stepStartVelocity = detail::FromBt(b->body->getLinearVelocity());
    }
    // One fixed step, no sub-stepping: the same inputs give the same poses.
    bt_->world.stepSimulation(step, 0, step);
    WriteBack();

    std::swap(records_, previousRecords_);
    std::swap(pairs_, previousPairs_);
    CollectPairs();
    DiffPairs();
}

void PhysicsWorld::CollectPairs() {
    records_.clear();
    btDispatcher& d = bt_->dispatcher;
    for (int i = 0; i < d.getNumManifolds(); ++i) {
        const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        const btCollisionObject& o0 = *m->getBody0();
        const btCollisionObject& o1 = *m->getBody1();
        // An object that stands for one collider names it for every point; only compound bodies are
        // looked up point by point.
        const ColliderRecord* const sole0 = SoleCollider(o0);
        const ColliderRecord* const sole1 = SoleCollider(o1);
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > kTouchSlop) continue;
            const ColliderRecord* r0 = sole0 ? sole0 : RecordOf(o0, pt.m_partId0, pt.m_index0, detail::FromBt(pt.getPositionWorldOnA()));
            const ColliderRecord* r1 = sole1 ? sole1 : RecordOf(o1, pt.m_partId1, pt.m_index1, detail::FromBt(pt.getPositionWorldOnB()));
            if (!r0 || !r1 || r0 == r1) continue;
            const bool swap = r1->owner->Id() < r0->owner->Id();
            const ColliderRecord* ra = swap ? r1 : r0;
            const ColliderRecord* rb = swap ? r0 : r1;
            Collider* a = ra->owner;
            Collider* b = rb->owner;
            // The points of one manifold belong to one pair but for compound parts: try the last pair first.
            if (records_.empty() || records_.back().idA != a->Id() || records_.back().idB != b->Id()) {
                PairRecord& fresh = records_.emplace_back();
                fresh.idA = a->Id();
                fresh.idB = b->Id();
                fresh.a = a;
                fresh.b = b;
                fresh.recordA = ra;
                fresh.recordB = rb;
                fresh.trigger = a->IsTrigger() || b->IsTrigger();
            }
            PairRecord& s = records_.back();
            if (s.trigger) continue;
            // Bullet's normal points from object 1 towards object 0.
            const Vector3 n0 = detail::FromBt(pt.m_normalWorldOnB);
            const Vector3 point = (detail::FromBt(pt.getPositionWorldOnA()) + detail::FromBt(pt.getPositionWorldOnB())) * 0.5f;
            const Vector3 nA = swap ? -n0 : n0;
            s.contacts.Add({point, nA, pt.getDistance()});
            s.impulseOnA += nA * pt.getAppliedImpulse();
        }
    }
    // Key order by sorting small keys, not the records; the record index breaks ties in the order met.
    pairs_.clear();
    for (std::size_t i = 0; i < records_.size(); ++i)
        pairs_.push_back({records_[i].idA, records_[i].idB, static_cast<std::uint32_t>(i)});
    std::sort(pairs_.begin(), pairs_.end(), [](const PairKey& x, const PairKey& y) {
        if (x.idA != y.idA || x.idB != y.idB) return KeyLess(x.idA, x.idB, y.idA, y.idB);
        return x.record < y.record;
    });
    // A pair met in more than one manifold becomes one: the first record takes the others' points.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
        if (kept > 0 && pairs_[kept - 1].idA == pairs_[i].idA && pairs_[kept - 1].idB == pairs_[i].idB) {
            PairRecord& into = records_[pairs_[kept - 1].record];
            const PairRecord& met = records_[pairs_[i].record];
            for (const ContactPoint& p : met.contacts) into.contacts.Add(p);
            into.impulseOnA += met.impulseOnA;
            continue;
        }
        pairs_[kept++] = pairs_[i];
    }
    pairs_.resize(kept);
    // The velocities the bodies met with: as the step began, before the solver dealt with the contact.
    for (const PairKey& key : pairs_) {
        PairRecord& s = records_[key.record];
        const BodyRecord* bodyA = s.recordA->body;
        const BodyRecord* bodyB = s.recordB->body;
        s.bodyA = bodyA ? bodyA->owner : nullptr;
        s.bodyB = bodyB ? bodyB->owner : nullptr;
        s.entityA = bodyA ? &bodyA->owner->GetEntity() : &s.recordA->owner->GetEntity();
        s.entityB = bodyB ? &bodyB->owner->GetEntity() : &s.recordB->owner->GetEntity();
        s.velocityA = bodyA ? bodyA->stepStartVelocity : Vector3(0);
        s.velocityB = bodyB ? bodyB->stepStartVelocity : Vector3(0);
    }
}

void PhysicsWorld::DiffPairs() {
    events_.clear();
    const auto sameKey = [](const PairKey& x, const PairKey& y) { return x.idA == y.idA && x.idB == y.idB; };
    const auto before = [](const PairKey& x, const PairKey& y) { return KeyLess(x.idA, x.idB, y.idA, y.idB); };
    // Ends first, then begins and stays, each in key order. A pair ended by a leaving collider was
    // told already and counts as gone.
    std::size_t j = 0;
    for (std::size_t i = 0; i < previousPairs_.size(); ++i) {
        const PairRecord& prev = previousRecords_[previousPairs_[i].record];
        if (!prev.standing || !prev.announced) continue;
        while (j < pairs_.size() && before(pairs_[j], previousPairs_[i])) ++j;
        const bool continues = j < pairs_.size() && sameKey(pairs_[j], previousPairs_[i]) &&
                               records_[pairs_[j].record].trigger == prev.trigger;
        if (!continues) events_.push_back({Phase::End, true, false, static_cast<std::uint32_t>(i)});
    }
    j = 0;
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
        PairRecord& cur = records_[pairs_[i].record];
        while (j < previousPairs_.size() && before(previousPairs_[j], pairs_[i])) ++j;
        bool continues = false;
        if (j < previousPairs_.size() && sameKey(previousPairs_[j], pairs_[i])) {
            const PairRecord& prev = previousRecords_[previousPairs_[j].record];
            continues = prev.standing && prev.announced && prev.trigger == cur.trigger;
        }
        cur.announced = cur.announcedB = continues;
        events_.push_back({continues ? Phase::Stay : Phase::Begin, false, false, static_cast<std::uint32_t>(i)});
    }
}

// ---- delivery ----

void PhysicsWorld::DeliverContacts() {
    // Index walk: nothing adds events while they are delivered, but a leaving collider takes some early.
    for (std::size_t i = 0; i < events_.size(); ++i) {
        if (events_[i].delivered) continue;
        events_[i].delivered = true;
        Deliver(events_[i]);
    }
    events_.clear();
}

PhysicsWorld::PairRecord* PhysicsWorld::RecordOf(const Event& e) {
    const std::vector<PairKey>& pairs = e.previous ? previousPairs_ : pairs_;
    std::vector<PairRecord>& records = e.previous ? previousRecords_ : records_;
    if (e.index >= pairs.size() || pairs[e.index].record >= records.size()) return nullptr;
    return &records[pairs[e.index].record];
}

Collision PhysicsWorld::RecordFor(const PairRecord& pair, bool sideA) {
    Collision c;
    c.collider = sideA ? pair.b : pair.a;
    c.rigidbody = sideA ? pair.bodyB : pair.bodyA;
    c.entity = sideA ? pair.entityB : pair.entityA;
    for (const ContactPoint& p : pair.contacts) c.contacts.Add(sideA ? p : ContactPoint{p.point, -p.normal, p.separation});
    c.relativeVelocity = sideA ? pair.velocityA - pair.velocityB : pair.velocityB - pair.velocityA;
    c.impulse = sideA ? pair.impulseOnA : -pair.impulseOnA;
    return c;
}

void PhysicsWorld::Deliver(const Event& e) {
    PairRecord* record = RecordOf(e);
    if (!record) return;
    // Begin and stay only while the pair still stands: a handler may have ended it meanwhile.
    const auto live = [&] { return record->a.Alive() && record->b.Alive() && (e.phase == Phase::End || record->standing); };
    if (!live()) return;
    if (e.phase == Phase::Begin) record->announced = true;
    DeliverSide(e.phase, *record->a.Get(), *record->b.Get(), *record, true);
    // The second side hears an end only if it heard the begin: a handler of the first side may have
    // ended the pair before the second side was told.
    if (!live() || (e.phase == Phase::End && !record->announcedB)) return;
    if (e.phase == Phase::Begin) record->announcedB = true;
    DeliverSide(e.phase, *record->b.Get(), *record->a.Get(), *record, false);
}

namespace {
// Drops what a delivery pushed onto a scratch stack when it is done, however it ends.
template <class T>
class ScratchFrame {
public:
    explicit ScratchFrame(std::vector<T>& stack) : stack_(stack), base_(stack.size()) {}
    ~ScratchFrame() { stack_.resize(base_); }
    ScratchFrame(const ScratchFrame&) = delete;
    ScratchFrame& operator=(const ScratchFrame&) = delete;
    std::size_t Base() const { return base_; }

private:
    std::vector<T>& stack_;
    std::size_t base_;
};
}  // namespace

namespace {
bool HasBehaviour(const Entity& e) {
    for (const auto& comp : e.Components())
        if (comp->AsBehaviour()) return true;
    return false;
}
}  // namespace

void PhysicsWorld::DeliverSide(Phase phase, Collider& own, Collider& other, const PairRecord& pair, bool sideA) {
    const bool trigger = pair.trigger;
    // The collider's entity hears of it, and so does the entity of the body it belongs to.
    Entity& ownEntity = own.GetEntity();
    Rigidbody* const ownBody = own.SimulatedRigidbody();
    Entity* const bodyEntity = ownBody && &ownBody->GetEntity() != &ownEntity ? &ownBody->GetEntity() : nullptr;
    // Most contacts in a busy scene reach entities without a single behaviour (props resting on
    // props): settle that before any set-up.
    if (!(trigger && phase == Phase::Begin && !triggerListeners_.empty()) && !HasBehaviour(ownEntity) &&
        !(bodyEntity && HasBehaviour(*bodyEntity)))
        return;
    // The collision record is made for the first handler that takes one: most sides have none.
    std::optional<Collision> record;
    const auto recordOf = [&]() -> const Collision& {
        if (!record) record = RecordFor(pair, sideA);
        return *record;
    };
    std::array<Handle<Entity>, 2> receivers{Handle<Entity>(&ownEntity)};
    std::size_t receiverCount = 1;
    if (bodyEntity) receivers[receiverCount++] = bodyEntity;
    const Handle<Collider> ownH(&own), otherH(&other);
    const char* where = trigger ? (phase == Phase::Begin ? "trigger begin" : phase == Phase::Stay ? "trigger stay" : "trigger end")
                                : (phase == Phase::Begin ? "collision begin" : phase == Phase::Stay ? "collision stay" : "collision end");
    Runtime* rt = Runtime::HasCurrent() ? &Runtime::Current() : nullptr;
    for (std::size_t r = 0; r < receiverCount; ++r) {
        const Handle<Entity>& rh = receivers[r];
        Entity* receiver = rh.Get();
        if (!receiver || !receiver->GetScene() || receiver->GetScene()->IsUnloading()) continue;
        {
            // A snapshot of the behaviours, by handle: a handler may add or destroy components.
            ScratchFrame frame(behaviourScratch_);
            for (const auto& comp : receiver->Components())
                if (Behaviour* b = comp->AsBehaviour()) behaviourScratch_.emplace_back(b);
            const std::size_t end = behaviourScratch_.size();
            for (std::size_t k = frame.Base(); k < end; ++k) {
                Behaviour* b = behaviourScratch_[k].Get();
                Collider* o = otherH.Get();
                if (!o || !ownH.Alive()) return;
                if (!b || !b->IsActiveAndEnabled()) continue;
                const auto call = [&] {
                    if (trigger) {
                        if (phase == Phase::Begin) b->OnTriggerBegin(*o);
                        else if (phase == Phase::Stay) b->OnTriggerStay(*o);
                        else b->OnTriggerEnd(*o);
                    } else {
                        if (phase == Phase::Begin) b->OnCollisionBegin(recordOf());
                        else if (phase == Phase::Stay) b->OnCollisionStay(recordOf());
                        else b->OnCollisionEnd(recordOf());
                    }
                };
                if (rt) rt->Guard(where, b, call);
                else call();
            }
        }
        if (trigger && phase == Phase::Begin && !triggerListeners_.empty()) {
            // A snapshot again: a listener may add or remove listeners.
            ScratchFrame frame(listenerScratch_);
            for (const auto& entry : triggerListeners_) listenerScratch_.push_back(entry.second);
            const std::size_t end = listenerScratch_.size();
            for (std::size_t k = frame.Base(); k < end; ++k) {
                const std::shared_ptr<const TriggerBeginListener> listener = listenerScratch_[k];
                Entity* rNow = rh.Get();
                Collider* ownNow = ownH.Get();
                Collider* o = otherH.Get();
                if (!rNow || !ownNow || !o) return;
                if (rt) rt->Guard(where, rNow, [&] { (*listener)(*rNow, *ownNow, *o); });
                else (*listener)(*rNow, *ownNow, *o);
            }
        }
    }
}

void PhysicsWorld::EndPairsOf(Collider& c) {
    const std::uint64_t id = c.Id();
    const bool quiet = !c.GetEntity().GetScene() || c.GetEntity().GetScene()->IsUnloading();
    // Index walks, each end delivered as it is found, while the collider still exists. Records stay in
    // place (marked, not erased), so a handler's own leaving collider can do the same meanwhile.
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
        PairRecord& r = records_[pairs_[i].record];
        if (!r.standing || (r.idA != id && r.idB != id)) continue;
        r.standing = false;
        if (r.announced && !quiet) Deliver({Phase::End, false, true, static_cast<std::uint32_t>(i)});
    }
    // Ends of this step not delivered yet go now too.
    for (std::size_t i = 0; i < events_.size(); ++i) {
        Event& e = events_[i];
        if (e.phase != Phase::End || e.delivered) continue;
        const PairRecord* r = RecordOf(e);
        if (!r || (r->idA != id && r->idB != id)) continue;
        e.delivered = true;
        if (!quiet) Deliver(e);
    }
}

// ---- listeners and queries ----

std::uint64_t PhysicsWorld::OnTriggerBegin(TriggerBeginListener listener) {
    const std::uint64_t id = nextListenerId_++;
    triggerListeners_.emplace_back(id, std::make_shared<const TriggerBeginListener>(std::move(listener)));
    return id;
}

void PhysicsWorld::RemoveTriggerBeginListener(std::uint64_t id) {
    std::erase_if(triggerListeners_, [id](const auto& p) { return p.first == id; });
}

namespace {
class RayCallback : public btCollisionWorld::ClosestRayResultCallback {
public:
    RayCallback(const btVector3& from, const btVector3& to, std::uint32_t mask, bool triggers)
        : ClosestRayResultCallback(from, to), mask_(mask), triggers_(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const Side s = Describe(*static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!s.valid || (s.trigger && !triggers_)) return false;
        return (mask_ & (1u << s.layer)) != 0;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        if (r.m_hitFraction <= m_closestHitFraction) {
            part = r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : -1;
            index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        }
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    int part = -1;
    int index = -1;

private:
    std::uint32_t mask_;
    bool triggers_;
};
}  // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                std::uint32_t layerMask, bool hitTriggers) {
    const float length = glm::length(direction);
    if (!(length > 0) || !std::isfinite(length) || !(maxDistance > 0)) return std::nullopt;
    SyncTransforms();
    const float distance = std::isfinite(maxDistance) ? maxDistance : 1e6f;
    const Vector3 dir = direction / length;
    const btVector3 from = detail::ToBt(origin), to = detail::ToBt(origin + dir * distance);
    RayCallback cb(from, to, layerMask, hitTriggers);
    bt_->world.rayTest(from, to, cb);
    if (!cb.hasHit()) return std::nullopt;
    Collider* c = ColliderOf(*cb.m_collisionObject, cb.part, cb.index, detail::FromBt(cb.m_hitPointWorld));
    if (!c) return std::nullopt;
    return RaycastHit{c, detail::FromBt(cb.m_hitPointWorld), detail::FromBt(cb.m_hitNormalWorld.normalized()),
                      cb.m_closestHitFraction * distance};
}

std::optional<RaycastHit> PhysicsWorld::PointerPress(const Vector3& origin, const Vector3& direction,
                                                     float maxDistance, std::uint32_t layerMask) {
    std::optional<RaycastHit> hit = Raycast(origin, direction, maxDistance, layerMask, true);
    if (!hit) return hit;
    Entity& e = hit->collider->GetEntity();
    ScratchFrame frame(behaviourScratch_);
    for (const auto& comp : e.Components())
        if (Behaviour* b = comp->AsBehaviour()) behaviourScratch_.emplace_back(b);
    const std::size_t end = behaviourScratch_.size();
    for (std::size_t k = frame.Base(); k < end; ++k)
        if (Behaviour* b = behaviourScratch_[k].Get(); b && b->IsActiveAndEnabled())
            Runtime::Current().Guard("pointer press", b, [b] { b->OnPointerPress(); });
    return hit;
}

namespace Physics {
void IgnoreLayerCollision(int a, int b, bool ignore) { PhysicsWorld::Current().IgnoreLayerCollision(a, b, ignore); }
bool GetIgnoreLayerCollision(int a, int b) { return PhysicsWorld::Current().GetIgnoreLayerCollision(a, b); }
std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                  std::uint32_t layerMask) {
    return PhysicsWorld::Current().Raycast(origin, direction, maxDistance, layerMask);
}
}  // namespace Physics

}  // namespace Engine
