#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Entity.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/rx/Triggers.h"
#include "engine/physics/BulletGlue.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace Engine {
namespace detail {
namespace {

// Pairs are decided by the engine's rules (layers, statics, same body), both when the broadphase
// makes a pair and every step before the narrowphase runs it.
class Dispatcher : public btCollisionDispatcher {
public:
    Dispatcher(btCollisionConfiguration* config, const PhysicsWorld& owner)
        : btCollisionDispatcher(config), owner_(owner) {
        setNearCallback(&Dispatcher::Near);
    }
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        lastNeeded_ = owner_.ShouldPair(*a, *b);
        return lastNeeded_;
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
            const bool trigger = (o0.getCollisionFlags() | o1.getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE;
            // The broadphase bounds are swept and padded; shapes whose own bounds lie farther apart than
            // a contact is kept at have no points to find, and the points they had are all past breaking.
            btScalar reach = -1;
            for (int i = 0; i < self.manifolds_.size(); ++i) reach = btMax(reach, self.manifolds_[i]->getContactBreakingThreshold());
            const bool apart = reach >= 0 && Apart(o0, o1, reach);
            if (trigger || apart)
                for (int i = 0; i < self.manifolds_.size(); ++i) self.manifolds_[i]->clearManifold();
            if (apart) return;
        }
        defaultNearCallback(pair, dispatcher, info);
        // A pair the engine's rules refuse now (a layer, state or shape change) keeps no points from
        // before: neither the solver nor the contact report may act on them. A refused pair's algorithm
        // was neither made nor run, so manifolds_ still lists its manifolds from above.
        if (!self.lastNeeded_ && pair.m_algorithm)
            for (int i = 0; i < self.manifolds_.size(); ++i) self.manifolds_[i]->clearManifold();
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
    btManifoldArray manifolds_;  // reused for every pair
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
    const Rigidbody* body = nullptr;
    int layer = 0;
};

Side Describe(const btCollisionObject& o) {
    Side s;
    if (o.getUserIndex() == detail::kBodyObject) {
        const auto* rb = static_cast<const Rigidbody*>(o.getUserPointer());
        s.valid = !rb->SolidColliders().empty();
        s.bodyObject = true;
        s.moving = true;
        s.dynamic = !rb->IsKinematic();
        s.body = rb;
        s.layer = rb->GetEntity().Layer();
    } else if (o.getUserIndex() == detail::kColliderObject) {
        const auto* c = static_cast<const Collider*>(o.getUserPointer());
        s.valid = true;
        s.trigger = c->IsTrigger();
        s.layer = c->GetEntity().Layer();
        // Kinematic objects move: a trigger riding on a body, or a character mover.
        if (o.isKinematicObject()) {
            s.body = c->SimulatedRigidbody();
            s.moving = true;
            s.dynamic = s.body && !s.body->IsKinematic();
        }
    }
    return s;
}

// The collider an object stands for when it stands for just one; null for a compound body (or none).
Collider* SoleCollider(const btCollisionObject& o) {
    if (o.getUserIndex() == detail::kColliderObject) return static_cast<Collider*>(o.getUserPointer());
    if (o.getUserIndex() != detail::kBodyObject) return nullptr;
    const auto& solids = static_cast<const Rigidbody*>(o.getUserPointer())->SolidColliders();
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

PhysicsWorld::PhysicsWorld() : bt_(std::make_unique<detail::BulletParts>(*this)) {
    bt_->world.setGravity(detail::ToBt(gravity_));
    // Room for a busy level's contacts from the start, so play does not grow the lists a few at a time.
    constexpr std::size_t kTypicalPairs = 128;
    for (auto* records : {&records_, &previousRecords_}) records->reserve(kTypicalPairs);
    for (auto* pairs : {&pairs_, &previousPairs_}) pairs->reserve(kTypicalPairs);
    events_.reserve(2 * kTypicalPairs);
    behaviourScratch_.reserve(32);
    listenerScratch_.reserve(8);
    // Every trigger begin also feeds the entity's reactive trigger stream.
    OnTriggerBegin([](Entity& receiver, Collider&, Collider& other) {
        Rx::NotifyTriggerBegin(receiver, Handle<Collider>(&other));
    });
}

PhysicsWorld::~PhysicsWorld() {
    // Components normally leave before the world goes; anything left is detached without touching it.
    for (Rigidbody* b : bodies_) {
        if (b->inWorld_) bt_->world.removeRigidBody(b->body_.get());
        b->inWorld_ = false;
        b->world_ = nullptr;
    }
    for (Collider* c : colliders_) {
        if (c->objectInWorld_) bt_->world.removeCollisionObject(c->object_.get());
        c->objectInWorld_ = false;
        c->world_ = nullptr;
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
    for (Rigidbody* b : bodies_) RefreshBody(*b);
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
    if (o.getUserIndex() == detail::kColliderObject) return static_cast<Collider*>(o.getUserPointer());
    if (o.getUserIndex() != detail::kBodyObject) return nullptr;
    const auto* rb = static_cast<const Rigidbody*>(o.getUserPointer());
    const auto& solids = rb->SolidColliders();
    if (solids.empty()) return nullptr;
    if (solids.size() == 1) return solids.front();
    // A compound child reports part -1 and its child index.
    if (part < 0 && index >= 0 && index < static_cast<int>(solids.size())) return solids[static_cast<std::size_t>(index)];
    // A triangle mesh child overwrites them with its own part and triangle: take the mesh child
    // whose bounds hold the point.
    const auto* compound = static_cast<const btCompoundShape*>(o.getCollisionShape());
    Collider* fallback = nullptr;
    for (int i = 0; i < compound->getNumChildShapes() && i < static_cast<int>(solids.size()); ++i) {
        const btCollisionShape* child = compound->getChildShape(i);
        if (!child->isConcave()) continue;
        btVector3 lo, hi;
        child->getAabb(o.getWorldTransform() * compound->getChildTransform(i), lo, hi);
        const btVector3 p = detail::ToBt(point);
        const btScalar slack = 0.01f;
        Collider* c = solids[static_cast<std::size_t>(i)];
        if (!fallback) fallback = c;
        if (p.x() >= lo.x() - slack && p.y() >= lo.y() - slack && p.z() >= lo.z() - slack && p.x() <= hi.x() + slack &&
            p.y() <= hi.y() + slack && p.z() <= hi.z() + slack)
            return c;
    }
    return fallback ? fallback : solids.front();
}

// ---- membership ----

void PhysicsWorld::AddBody(Rigidbody& b) {
    ++bodyGeneration_;
    bodies_.push_back(&b);
    b.world_ = this;
    b.PlaceBody(b.GetTransform().Position(), b.GetTransform().Rotation());
    b.body_->setLinearVelocity(btVector3(0, 0, 0));
    b.body_->setAngularVelocity(btVector3(0, 0, 0));
    b.syncedStamp_ = b.GetTransform().ChangeStamp();
    b.appliedKinematic_ = b.IsKinematic();
    b.shapeDirty_ = true;
}

void PhysicsWorld::RemoveBody(Rigidbody& b) {
    ++bodyGeneration_;
    RemoveBodyObject(b);
    // Its colliders become static (or join a body further up) at the next sync.
    for (Collider* c : colliders_)
        if (c->body_ == &b) {
            RemoveColliderObject(*c);
            c->body_ = nullptr;
            c->shapeDirty_ = true;
        }
    while (b.compound_->getNumChildShapes() > 0) b.compound_->removeChildShapeByIndex(b.compound_->getNumChildShapes() - 1);
    b.solids_.clear();
    b.body_->setCollisionShape(b.placeholder_.get());
    bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), &b), bodies_.end());
    b.world_ = nullptr;
}

void PhysicsWorld::AddCollider(Collider& c) {
    colliders_.push_back(&c);
    c.world_ = this;
    c.shapeDirty_ = true;
    c.body_ = nullptr;
    c.bodyGeneration_ = 0;  // its body is searched for afresh
}

void PhysicsWorld::RemoveCollider(Collider& c) {
    EndPairsOf(c);
    if (Rigidbody* b = c.body_) {
        auto& s = b->solids_;
        if (std::find(s.begin(), s.end(), &c) != s.end()) {
            s.erase(std::remove(s.begin(), s.end(), &c), s.end());
            // At once: the compound must not keep a shape that may be freed before the next step.
            RebuildBodyShape(*b);
        }
    }
    RemoveColliderObject(c);
    c.body_ = nullptr;
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), &c), colliders_.end());
}

void PhysicsWorld::RefreshBody(Rigidbody& b) {
    btRigidBody& r = *b.body_;
    const bool wasIn = b.inWorld_;
    if (wasIn) RemoveBodyObject(b);
    const bool switched = b.appliedKinematic_ != b.IsKinematic();
    int flags = r.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (b.IsKinematic()) {
        r.setMassProps(0, btVector3(0, 0, 0));
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    } else {
        btVector3 inertia(0, 0, 0);
        r.getCollisionShape()->calculateLocalInertia(b.Mass(), inertia);
        r.setMassProps(b.Mass(), inertia);
    }
    r.setCollisionFlags(flags);
    r.updateInertiaTensor();
    if (switched) {
        // A body switched either way starts from rest; the kinematic one follows its transform from here.
        r.setLinearVelocity(btVector3(0, 0, 0));
        r.setAngularVelocity(btVector3(0, 0, 0));
        b.PlaceBody(b.GetTransform().Position(), b.GetTransform().Rotation());
        b.syncedStamp_ = b.GetTransform().ChangeStamp();
        b.appliedKinematic_ = b.IsKinematic();
    }
    if (wasIn) AddBodyObject(b);
}

void PhysicsWorld::AddBodyObject(Rigidbody& b) {
    if (b.inWorld_) return;
    bt_->world.addRigidBody(b.body_.get());
    b.body_->setGravity(b.UseGravity() && !b.IsKinematic() ? detail::ToBt(gravity_) : btVector3(0, 0, 0));
    b.body_->setActivationState(DISABLE_DEACTIVATION);
    b.inWorld_ = true;
}

void PhysicsWorld::RemoveBodyObject(Rigidbody& b) {
    if (!b.inWorld_) return;
    bt_->world.removeRigidBody(b.body_.get());
    b.inWorld_ = false;
}

void PhysicsWorld::AddColliderObject(Collider& c) {
    if (c.objectInWorld_ || !c.shape_) return;
    if (!c.object_) {
        c.object_ = std::make_unique<btCollisionObject>();
        c.object_->setUserIndex(detail::kColliderObject);
        c.object_->setUserPointer(&c);
    }
    btCollisionObject& o = *c.object_;
    o.setCollisionShape(c.shape_.get());
    int flags = o.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // A trigger riding on a body and a character mover are kinematic; any other collider on its own is static.
    flags |= c.body_ || !c.JoinsBodies() ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (c.IsTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    o.setActivationState(DISABLE_DEACTIVATION);
    PlaceColliderObject(c);
    bt_->world.addCollisionObject(&o);
    c.objectInWorld_ = true;
}

void PhysicsWorld::RemoveColliderObject(Collider& c) {
    if (!c.objectInWorld_) return;
    bt_->world.removeCollisionObject(c.object_.get());
    c.objectInWorld_ = false;
}

void PhysicsWorld::PlaceColliderObject(Collider& c) {
    if (!c.object_) return;
    btTransform t;
    if (c.body_) {
        Vector3 p;
        Quaternion q;
        c.body_->EntityPose(p, q);
        t = detail::ToBt(p, q) * detail::ToBt(c.localPosition_, c.localRotation_);
    } else {
        Vector3 p;
        Quaternion q;
        ShapePose(c, p, q);
        t = detail::ToBt(p, q);
    }
    c.object_->setWorldTransform(t);
    c.object_->setInterpolationWorldTransform(t);
}

// ---- syncing from transforms ----

void PhysicsWorld::SyncBody(Rigidbody& b) {
    const Transform& t = b.GetTransform();
    const std::uint64_t stamp = t.ChangeStamp();
    if (stamp != b.syncedStamp_) {
        // Moved by code since the last step: the body goes where the transform is.
        b.PlaceBody(t.Position(), t.Rotation());
        b.syncedStamp_ = stamp;
    }
    if (b.inWorld_ && b.GetEntity().Layer() != b.body_->getUserIndex2()) {
        // A new layer may allow pairs the broadphase refused before: make its pairs afresh.
        b.body_->setUserIndex2(b.GetEntity().Layer());
        bt_->world.refreshBroadphaseProxy(b.body_.get());
    }
}

void PhysicsWorld::SyncCollider(Collider& c) {
    // The body above is searched for again only when it can have changed: a body joined or left, or the
    // collider or an ancestor moved or changed parent (a body on the collider's own entity stays nearest).
    const std::uint64_t stamp = c.GetTransform().ChangeStamp();
    // Untouched since the last sync (write-back keeps a body's own colliders current): nothing to do.
    // Scale, pose and parent changes all move the stamp.
    if (stamp == c.syncedStamp_ && !c.shapeDirty_ && c.bodyGeneration_ == bodyGeneration_ &&
        c.GetEntity().Layer() == c.syncedLayer_)
        return;
    const bool sameBody = c.bodyGeneration_ == bodyGeneration_ &&
                          (stamp == c.syncedStamp_ || (c.body_ && &c.body_->GetEntity() == &c.GetEntity()));
    Rigidbody* want = sameBody ? c.body_ : c.AttachedRigidbody();
    if (want && want->world_ != this) want = nullptr;
    c.bodyGeneration_ = bodyGeneration_;
    const Vector3 scale = AbsScale(c.GetTransform());
    const bool rebuild = c.shapeDirty_ || want != c.body_ || !Near(scale, c.builtScale_);
    if (rebuild) {
        if (Rigidbody* old = c.body_) {
            auto& s = old->solids_;
            if (std::find(s.begin(), s.end(), &c) != s.end()) {
                s.erase(std::remove(s.begin(), s.end(), &c), s.end());
                RebuildBodyShape(*old);
            }
        }
        RemoveColliderObject(c);
        c.shape_.reset();
        c.shapeDirty_ = false;
        c.builtScale_ = scale;
        c.body_ = want;
        try {
            c.shape_ = c.BuildShape(scale);
            c.reportedShapeError_ = false;
        } catch (...) {
            // Reported once per rebuild; the collider takes no part until it can be built.
            if (!c.reportedShapeError_ && Runtime::HasCurrent())
                Runtime::Current().ReportError(std::current_exception(), Runtime::Describe("collider shape", &c));
            c.reportedShapeError_ = true;
            return;
        }
        c.syncedStamp_ = 0;
        c.syncedLayer_ = c.GetEntity().Layer();
        if (want && !c.IsTrigger()) {
            if (!c.SuitsDynamicBody() && !want->IsKinematic())
                Log::Warning("a non-convex MeshCollider on a dynamic body collides only with convex shapes; "
                             "make it convex",
                             &c);
            want->solids_.push_back(&c);
            want->shapeDirty_ = true;
            return;
        }
        if (want) ComputeLocalPose(c);
        AddColliderObject(c);
        c.syncedStamp_ = c.GetTransform().ChangeStamp();
        return;
    }
    if (!c.shape_) return;
    if (stamp != c.syncedStamp_) {
        c.syncedStamp_ = stamp;
        if (c.body_) {
            // Only a change of the collider's pose within its body needs the shape rebuilt; on the
            // body's own entity that pose moves only with the centre or the scale, which rebuild anyway.
            if (&c.body_->GetEntity() != &c.GetEntity() && ComputeLocalPose(c) && !c.IsTrigger())
                c.body_->shapeDirty_ = true;
        } else if (c.objectInWorld_) {
            PlaceColliderObject(c);
        }
    }
    const int layer = c.GetEntity().Layer();
    if (layer != c.syncedLayer_) {
        c.syncedLayer_ = layer;
        if (c.objectInWorld_) bt_->world.refreshBroadphaseProxy(c.object_.get());
    }
}

bool PhysicsWorld::ComputeLocalPose(Collider& c) {
    Vector3 p;
    Quaternion q;
    ShapePose(c, p, q);
    const Transform& bt = c.body_->GetTransform();
    const Quaternion inv = glm::inverse(bt.Rotation());
    const Vector3 lp = inv * (p - bt.Position());
    const Quaternion lq = glm::normalize(inv * q);
    if (Near(lp, c.localPosition_) && Near(lq, c.localRotation_)) return false;
    c.localPosition_ = lp;
    c.localRotation_ = lq;
    return true;
}

void PhysicsWorld::RebuildBodyShape(Rigidbody& b) {
    RemoveBodyObject(b);
    btCompoundShape& compound = *b.compound_;
    while (compound.getNumChildShapes() > 0) compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
    // The centre of mass is the volume-weighted centre of the colliders' bounds, so a part whose
    // mesh lies away from its entity's origin still turns about its own middle.
    Vector3 weighted(0);
    float total = 0;
    for (Collider* c : b.solids_) {
        ComputeLocalPose(*c);
        btVector3 lo, hi;
        c->shape_->getAabb(detail::ToBt(c->localPosition_, c->localRotation_), lo, hi);
        const btVector3 size = hi - lo;
        const float volume = std::max(size.x() * size.y() * size.z(), 1e-9f);
        weighted += detail::FromBt((lo + hi) * 0.5f) * volume;
        total += volume;
    }
    b.centerOfMass_ = total > 0 ? weighted / total : Vector3(0);
    // A lone convex collider that sits at the centre of mass unturned is the body's shape itself;
    // several colliders, a turned one or a triangle mesh need the compound.
    btCollisionShape* shape = b.placeholder_.get();
    if (b.solids_.size() == 1 && b.solids_[0]->shape_->isConvex() &&
        IsIdentity(b.solids_[0]->localPosition_ - b.centerOfMass_, b.solids_[0]->localRotation_)) {
        shape = b.solids_[0]->shape_.get();
    } else if (!b.solids_.empty()) {
        for (Collider* c : b.solids_)
            compound.addChildShape(detail::ToBt(c->localPosition_ - b.centerOfMass_, c->localRotation_), c->shape_.get());
        shape = b.compound_.get();
    }
    b.PlaceBody(b.GetTransform().Position(), b.GetTransform().Rotation());
    b.syncedStamp_ = b.GetTransform().ChangeStamp();
    b.body_->setCollisionShape(shape);
    b.shapeDirty_ = false;
    b.body_->setUserIndex2(b.GetEntity().Layer());
    RefreshBody(b);  // mass and inertia follow the new shape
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
    for (Rigidbody* b : bodies_) SyncBody(*b);
    // Index walk: a failing shape is reported through the runtime, which must not disturb the list.
    for (std::size_t i = 0; i < colliders_.size(); ++i) SyncCollider(*colliders_[i]);
    for (Rigidbody* b : bodies_)
        if (b->shapeDirty_ || !b->inWorld_) RebuildBodyShape(*b);
    for (Collider* c : colliders_)
        if (c->body_ && c->objectInWorld_) PlaceColliderObject(*c);
}

// ---- the step ----

void PhysicsWorld::ApplyPending(Rigidbody& b, float step) {
    btRigidBody& r = *b.body_;
    if (!b.IsKinematic()) {
        const unsigned k = b.Constraints();
        const auto free = [k](unsigned bit) { return (k & bit) ? 0.0f : 1.0f; };
        r.setLinearFactor(btVector3(free(kFreezePositionX), free(kFreezePositionY), free(kFreezePositionZ)));
        r.setAngularFactor(btVector3(free(kFreezeRotationX), free(kFreezeRotationY), free(kFreezeRotationZ)));
        r.applyCentralImpulse(detail::ToBt(b.pendingImpulse_));
        r.setLinearVelocity(r.getLinearVelocity() + detail::ToBt(b.pendingVelocityChange_));
        r.applyTorqueImpulse(detail::ToBt(b.pendingAngularImpulse_));
        r.setAngularVelocity(r.getAngularVelocity() + detail::ToBt(b.pendingAngularChange_));
        // Drag d scales the velocity by 1 / (1 + d * step) each step; Bullet's damping is per second.
        // Worked out again only when the drag or the step changes: pow is most of this function.
        if (step != b.dampedStep_ || b.Drag() != b.dampedDrag_ || b.AngularDrag() != b.dampedAngularDrag_) {
            const auto damping = [step](float drag) {
                if (drag <= 0 || step <= 0) return 0.0f;
                return 1.0f - std::pow(1.0f / (1.0f + drag * step), 1.0f / step);
            };
            r.setDamping(damping(b.Drag()), damping(b.AngularDrag()));
            b.dampedStep_ = step;
            b.dampedDrag_ = b.Drag();
            b.dampedAngularDrag_ = b.AngularDrag();
        }
        r.setGravity(b.UseGravity() ? detail::ToBt(gravity_) : btVector3(0, 0, 0));
        // Frozen axes also drop what code or forces put on them, so the body truly keeps them.
        r.setLinearVelocity(r.getLinearFactor() * r.getLinearVelocity());
        r.setAngularVelocity(r.getAngularFactor() * r.getAngularVelocity());
    }
    // Forces on a kinematic body are dropped, as they would be on a static one.
    b.pendingImpulse_ = b.pendingVelocityChange_ = b.pendingAngularImpulse_ = b.pendingAngularChange_ = Vector3(0);
}


void PhysicsWorld::WriteBack() {
    for (Rigidbody* b : bodies_) {
        if (b->IsKinematic() || !b->inWorld_) continue;
        Vector3 p;
        Quaternion q;
        b->EntityPose(p, q);
        Transform& t = b->GetTransform();
        b->writtenFromStamp_ = t.ChangeStamp();
        t.SetPositionAndRotation(p, q);
        b->syncedStamp_ = b->writtenToStamp_ = t.ChangeStamp();
    }
    for (Collider* c : colliders_) {
        Rigidbody* b = c->body_;
        if (!b) continue;
        // A collider on the body's own entity that was in step before the write-back still is: its
        // pose within the body and its scale did not change.
        if (&c->GetEntity() == &b->GetEntity() && b->inWorld_ && !b->IsKinematic() && c->syncedStamp_ == b->writtenFromStamp_)
            c->syncedStamp_ = b->writtenToStamp_;
        if (c->objectInWorld_) PlaceColliderObject(*c);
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
    for (Rigidbody* b : bodies_) {
        ApplyPending(*b, step);
        b->stepStartVelocity_ = b->Velocity();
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
        Collider* const sole0 = SoleCollider(o0);
        Collider* const sole1 = SoleCollider(o1);
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > kTouchSlop) continue;
            Collider* c0 = sole0 ? sole0 : ColliderOf(o0, pt.m_partId0, pt.m_index0, detail::FromBt(pt.getPositionWorldOnA()));
            Collider* c1 = sole1 ? sole1 : ColliderOf(o1, pt.m_partId1, pt.m_index1, detail::FromBt(pt.getPositionWorldOnB()));
            if (!c0 || !c1 || c0 == c1) continue;
            const bool swap = c1->Id() < c0->Id();
            Collider* a = swap ? c1 : c0;
            Collider* b = swap ? c0 : c1;
            // The points of one manifold belong to one pair but for compound parts: try the last pair first.
            if (records_.empty() || records_.back().idA != a->Id() || records_.back().idB != b->Id()) {
                PairRecord& fresh = records_.emplace_back();
                fresh.idA = a->Id();
                fresh.idB = b->Id();
                fresh.a = a;
                fresh.b = b;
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
    const auto velocityOf = [](const Rigidbody* rb) { return rb ? rb->stepStartVelocity_ : Vector3(0); };
    for (const PairKey& key : pairs_) {
        PairRecord& s = records_[key.record];
        Collider& a = *s.a.Get();
        Collider& b = *s.b.Get();
        Rigidbody* bodyA = a.SimulatedRigidbody();
        Rigidbody* bodyB = b.SimulatedRigidbody();
        s.bodyA = bodyA;
        s.bodyB = bodyB;
        s.entityA = bodyA ? &bodyA->GetEntity() : &a.GetEntity();
        s.entityB = bodyB ? &bodyB->GetEntity() : &b.GetEntity();
        s.velocityA = velocityOf(bodyA);
        s.velocityB = velocityOf(bodyB);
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
