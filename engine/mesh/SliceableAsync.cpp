#include "engine/mesh/SliceableAsync.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/core/Errors.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/mesh/MeshQuery.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace Engine {

// A cut between being accepted and being applied. The worker sees only its own copies of the meshes.
struct SliceableAsync::Pending {
    struct Source {
        Handle<Entity> entity;
        std::string name;
        std::vector<std::shared_ptr<Material>> materials;  // one per input submesh, cap not included
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
        std::string tag;
        int layer = 0;
    };
    CutRequest request;
    std::vector<Source> sources;
    std::shared_ptr<Material> capMaterial;
    std::future<std::vector<SliceResult>> result;
};

namespace {

void CollectMeshEntities(Entity& e, std::vector<Entity*>& out) {
    if (auto* f = e.GetComponent<MeshFilter>(); f && f->GetMesh()) out.push_back(&e);
    for (std::size_t i = 0; i < e.ChildCount(); ++i) CollectMeshEntities(e.Child(i), out);
}

std::shared_ptr<Material> RandomColourMaterial() {
    auto m = std::make_shared<Material>("Cut", ShaderKind::Lit);
    m->SetMainColor({Random::Range(0.2f, 1.0f), Random::Range(0.2f, 1.0f), Random::Range(0.2f, 1.0f), 1});
    return m;
}

}  // namespace

SliceableAsync::SliceableAsync(SliceableDef def) : def_(std::move(def)) {}

SliceableAsync::~SliceableAsync() {
    // A cut still computing finishes on its own copies; waiting here keeps no thread behind us.
    if (pending_ && pending_->result.valid()) pending_->result.wait();
}

bool SliceableAsync::Cut(CutRequest request) {
    request.plane = request.plane.Normalized();  // a bad plane is the caller's error, before any rule
    if (!GetEntity().GetScene())
        throw EngineError("SliceableAsync on '" + GetEntity().Name() + "': cannot cut an entity outside every scene");
    if (pending_) return false;
    const double now = Time::GameTime();
    if (hasCut_) {
        if (request.sliceId != 0 && request.sliceId == lastId_) return false;
        if (request.sliceId == 0 && now - lastTime_ < static_cast<double>(def_.minimumDelay)) return false;
    }
    hasCut_ = true;
    lastId_ = request.sliceId;
    lastTime_ = now;

    auto pending = std::make_unique<Pending>();
    std::vector<Entity*> meshEntities;
    CollectMeshEntities(GetEntity(), meshEntities);
    std::vector<Mesh> meshes;
    std::vector<Plane> planes;
    for (Entity* e : meshEntities) {
        const std::shared_ptr<Mesh>& mesh = e->GetComponent<MeshFilter>()->GetMesh();
        Pending::Source s;
        s.entity = e;
        s.name = e->Name();
        const Transform& t = e->GetTransform();
        s.position = t.Position();
        s.rotation = t.Rotation();
        s.scale = t.LossyScale();
        s.tag = e->Tag();
        s.layer = e->Layer();
        const std::size_t submeshes = mesh->SubMeshesOrWhole().size();
        if (auto* r = e->GetComponent<MeshRenderer>(); r && !r->materials.empty()) {
            s.materials = r->materials;
            s.materials.resize(std::max(submeshes, s.materials.size()), r->materials.back());
            s.materials.resize(submeshes);
        }
        pending->sources.push_back(std::move(s));
        meshes.push_back(*mesh);
        planes.push_back(request.plane.Transformed(t.WorldToLocalMatrix()));
    }

    if (def_.randomColor) pending->capMaterial = def_.randomColorMaterial ? def_.randomColorMaterial() : RandomColourMaterial();
    else pending->capMaterial = def_.defaultCapMaterial;

    SliceDef slice;
    slice.splitDisjoint = def_.splitDisjoint;
    pending->result = std::async(std::launch::async, [meshes = std::move(meshes), planes = std::move(planes), slice] {
        std::vector<SliceResult> out;
        out.reserve(meshes.size());
        for (std::size_t i = 0; i < meshes.size(); ++i) out.push_back(SliceMesh(meshes[i], planes[i], slice));
        return out;
    });
    pending->request = std::move(request);
    pending_ = std::move(pending);
    SliceJobs::Of(Runtime::Current()).Track(this, Time::FrameCount());
    return true;
}

void SliceableAsync::Apply() {
    if (!pending_) return;
    std::unique_ptr<Pending> job = std::move(pending_);
    std::vector<SliceResult> results = job->result.get();

    CutOutcome outcome;
    const bool divided = std::any_of(results.begin(), results.end(), [](const SliceResult& r) { return r.Divided(); });
    if (divided) {
        // Mass and motion carry over from the body that held the meshes, shared out by volume.
        Rigidbody* body = GetEntity().GetComponentInParent<Rigidbody>();
        const float mass = body ? body->Mass() : def_.massWhenUnbodied;
        const Vector3 velocity = body ? body->Velocity() : Vector3(0);
        const Vector3 spin = body ? body->AngularVelocity() : Vector3(0);
        double total = 0;
        for (const SliceResult& r : results)
            for (const SliceSide* side : {&r.positive, &r.negative})
                for (const Mesh& m : side->parts) total += std::abs(MeshVolume(m));
        Scene* scene = GetEntity().GetScene();
        for (std::size_t i = 0; i < results.size(); ++i) {
            const Pending::Source& src = job->sources[i];
            for (int s = 0; s < 2; ++s) {
                auto& parts = s == 0 ? results[i].positive.parts : results[i].negative.parts;
                for (std::size_t k = 0; k < parts.size(); ++k) {
                    auto mesh = std::make_shared<Mesh>(std::move(parts[k]));
                    const double volume = std::abs(MeshVolume(*mesh));
                    Entity& part = scene->CreateEntity(src.name + (s == 0 ? "_positive" : "_negative") + std::to_string(k));
                    part.SetTag(src.tag);
                    part.SetLayer(src.layer);
                    Transform& t = part.GetTransform();
                    t.SetPositionAndRotation(src.position, src.rotation);
                    t.SetLocalScale(src.scale);
                    part.AddComponent<MeshFilter>(mesh);
                    auto& renderer = part.AddComponent<MeshRenderer>();
                    renderer.materials = src.materials;
                    std::shared_ptr<Material> cap = job->capMaterial;
                    if (!cap && !renderer.materials.empty()) cap = renderer.materials.back();
                    if (cap) renderer.materials.push_back(cap);
                    part.AddComponent<MeshCollider>(MeshColliderDef{mesh, true, false});
                    RigidbodyDef rb;
                    rb.mass = std::max(1e-4f, static_cast<float>(mass * (total > 0 ? volume / total : 1.0)));
                    auto& partBody = part.AddComponent<Rigidbody>(rb);
                    partBody.SetVelocity(velocity);
                    partBody.SetAngularVelocity(spin);
                    if (def_.partsSliceable) {
                        auto& again = part.AddComponent<SliceableAsync>(def_);
                        again.hasCut_ = hasCut_;
                        again.lastId_ = lastId_;
                        again.lastTime_ = lastTime_;
                    }
                    outcome.parts.emplace_back(&part);
                }
            }
        }
        Destroy(GetEntity());
    }
    if (job->request.onComplete) job->request.onComplete(outcome);
}

SliceJobs& SliceJobs::Of(Runtime& runtime) {
    if (auto* j = runtime.FindModule<SliceJobs>()) return *j;
    return runtime.AddModule(std::make_unique<SliceJobs>());
}

void SliceJobs::Track(Handle<SliceableAsync> sliceable, std::uint64_t askedInFrame) {
    jobs_.push_back({sliceable, askedInFrame});
}

void SliceJobs::LateFrame() {
    const std::uint64_t frame = Time::FrameCount();
    std::vector<Job> due;
    std::erase_if(jobs_, [&](const Job& j) {
        if (!j.sliceable.Alive()) return true;  // its entity went away; the result is dropped with it
        if (j.frame >= frame) return false;
        due.push_back(j);
        return true;
    });
    for (const Job& j : due)
        if (SliceableAsync* s = j.sliceable.Get()) Runtime::Current().Guard("applying a cut", s, [s] { s->Apply(); });
}

}  // namespace Engine
