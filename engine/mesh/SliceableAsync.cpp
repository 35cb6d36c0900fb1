#include "engine/mesh/SliceableAsync.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/Entity.h"
#include "engine/core/Errors.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/mesh/MeshQuery.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/physics/ConvexHull.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace Engine {

// A cut between being accepted and being applied. The worker sees only its own copies of the meshes.
// Records are reused from cut to cut, so every list here keeps its storage for the next cut.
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
    // The worker's inputs and outputs, one per source.
    std::vector<Mesh> meshes;
    std::vector<Plane> planes;
    SliceDef slice;
    std::vector<SliceResult> results;
    bool reserveOnly = false;
    SliceSize reserve;  // with reserveOnly: the room to make
    std::exception_ptr failure;
    // Main-thread scratch of the cut and its application.
    std::vector<Entity*> meshEntities;
    std::string partName;
    CutOutcome outcome;

    /// Runs on the worker thread: the cut, or with `reserveOnly` room on the thread for any cut of the meshes.
    void Compute() {
        try {
            if (reserveOnly) ReserveSlice(reserve, slice);
            for (std::size_t i = 0; i < meshes.size() && !reserveOnly; ++i)
                SliceMesh(meshes[i], planes[i], slice, results[i]);  // into the kept result's storage
        } catch (...) {
            failure = std::current_exception();
        }
        // Notified under the lock: the owner may free this record as soon as it sees the flag.
        std::lock_guard lock(doneMutex_);
        done_ = true;
        doneSignal_.notify_all();
    }
    void WaitUntilComputed() {
        std::unique_lock lock(doneMutex_);
        doneSignal_.wait(lock, [this] { return done_; });
    }
    /// Makes room for a cut of the meshes at and below `root`.
    void ReserveFor(Entity& root);
    /// Forgets the previous cut but keeps the storage of its lists.
    void Reset() {
        request = {};
        capMaterial.reset();
        failure = nullptr;
        meshEntities.clear();
        outcome.parts.clear();
        reserveOnly = false;
        done_ = false;
    }

private:
    std::mutex doneMutex_;
    std::condition_variable doneSignal_;
    bool done_ = false;
};

// A browser build without shared memory has no threads: there a cut is computed when it is queued.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kWorkerThread = false;
#else
constexpr bool kWorkerThread = true;
#endif

// One thread that computes queued cuts in the order they were asked for.
struct SliceJobs::Worker {
    Worker() {
        queue_.reserve(16);
        if (kWorkerThread) thread_ = std::thread([this] { Run(); });
    }
    ~Worker() {
        if (!kWorkerThread) return;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            wake_.notify_all();
        }
        thread_.join();  // after the queued cuts: their owners may still wait for them
    }
    void Push(SliceableAsync::Pending& record) {
        if (!kWorkerThread) {
            record.Compute();
            return;
        }
        std::lock_guard lock(mutex_);
        queue_.push_back(&record);
        wake_.notify_one();
    }

private:
    void Run() {
        for (;;) {
            SliceableAsync::Pending* record = nullptr;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) return;
                record = queue_.front();
                queue_.erase(queue_.begin());
            }
            record->Compute();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<SliceableAsync::Pending*> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

namespace {

// Enough for the cuts of a few frames; more than that are freed after use.
constexpr std::size_t kSpareRecords = 4;
// Records made before play, each with room for a cut of the largest sliceable so far.
constexpr std::size_t kPreparedRecords = 2;
// Pieces of one side of a cut with room in a record's lists up front.
constexpr std::size_t kPiecesPerSide = 4;
// Room in names of sources and parts: a part's name is its source's and a short suffix.
constexpr std::size_t kNameRoom = 64;
// Spare cut pieces kept ready: a level's cuts seldom make more before pieces come back.
constexpr std::size_t kSparePieces = 8;

void CollectMeshEntities(Entity& e, std::vector<Entity*>& out) {
    if (auto* f = e.GetComponent<MeshFilter>(); f && f->GetMesh()) out.push_back(&e);
    for (std::size_t i = 0; i < e.ChildCount(); ++i) CollectMeshEntities(e.Child(i), out);
}

std::shared_ptr<Material> RandomColourMaterial() {
    auto m = std::make_shared<Material>("Cut", ShaderKind::Lit);
    m->SetMainColor({Random::Range(0.2f, 1.0f), Random::Range(0.2f, 1.0f), Random::Range(0.2f, 1.0f), 1});
    return m;
}

// `k` written in decimal after what `out` holds, without a temporary string.
void AppendIndex(std::string& out, std::size_t k) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, k).ptr);
}

}  // namespace

void SliceableAsync::Pending::ReserveFor(Entity& root) {
    CollectMeshEntities(root, meshEntities);
    const std::size_t count = meshEntities.size();
    if (sources.size() < count) sources.resize(count);
    if (meshes.size() < count) meshes.resize(count);
    planes.reserve(count);
    if (results.size() < count) results.resize(count);
    for (SliceResult& r : results)
        for (SliceSide* side : {&r.positive, &r.negative}) side->parts.reserve(kPiecesPerSide);
    // Each result's first parts get room for twice the largest mesh's output: parts cut again are larger by their cap.
    SliceSize largest{0, 0, 0, false};
    for (const Entity* e : meshEntities) {
        const SliceSize size = SliceSize::Of(*e->GetComponent<MeshFilter>()->GetMesh());
        largest = {std::max(largest.vertices, 2 * size.vertices), std::max(largest.triangles, 2 * size.triangles),
                   std::max(largest.submeshes, size.submeshes + 1), largest.uvs || size.uvs};
    }
    for (SliceResult& r : results) ReserveSliceResult(largest, r);
    outcome.parts.reserve(2 * kPiecesPerSide * count);
    partName.reserve(kNameRoom);
    for (std::size_t i = 0; i < count; ++i) {
        const Entity& e = *meshEntities[i];
        const Mesh& from = *e.GetComponent<MeshFilter>()->GetMesh();
        // Twice the mesh: parts cut from it again are larger by their cap.
        Mesh& to = meshes[i];
        to.positions.reserve(2 * from.positions.size());
        to.normals.reserve(2 * from.normals.size());
        to.uvs.reserve(2 * from.uvs.size());
        to.indices.reserve(2 * from.indices.size());
        to.submeshes.reserve(from.submeshes.size() + 2);
        sources[i].name.reserve(std::max(kNameRoom, e.Name().size()));
        sources[i].tag.reserve(e.Tag().size());
        sources[i].materials.reserve(from.SubMeshCount());
    }
    meshEntities.clear();
}

SliceableAsync::SliceableAsync(SliceableDef def) : def_(std::move(def)) {}

SliceableAsync::~SliceableAsync() {
    // A cut still computing finishes on its own copies; waiting here keeps the worker off freed memory.
    if (pending_) pending_->WaitUntilComputed();
}

void SliceableAsync::OnCreated() {
    if (!Runtime::HasCurrent()) return;
    // Parts made by a cut ask for nothing more: the room made for their source covers them.
    if (SliceJobs& jobs = SliceJobs::Of(Runtime::Current()); !jobs.Pieces().Making()) jobs.Prepare(GetEntity(), CutDef());
}

SliceDef SliceableAsync::CutDef() const {
    SliceDef slice;
    slice.capUvScale = def_.capUvScale;
    slice.splitDisjoint = def_.splitDisjoint;
    return slice;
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

    SliceJobs& jobs = SliceJobs::Of(Runtime::Current());
    std::unique_ptr<Pending> pending = jobs.TakeRecord();
    CollectMeshEntities(GetEntity(), pending->meshEntities);
    const std::size_t count = pending->meshEntities.size();
    pending->sources.resize(count);
    pending->meshes.resize(count);
    pending->planes.resize(count);
    pending->results.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        Entity* e = pending->meshEntities[i];
        const Mesh& mesh = *e->GetComponent<MeshFilter>()->GetMesh();
        Pending::Source& s = pending->sources[i];
        s.entity = e;
        s.name = e->Name();
        const Transform& t = e->GetTransform();
        s.position = t.Position();
        s.rotation = t.Rotation();
        s.scale = t.LossyScale();
        s.tag = e->Tag();
        s.layer = e->Layer();
        s.materials.clear();
        if (auto* r = e->GetComponent<MeshRenderer>(); r && !r->materials.empty()) {
            // One material per submesh: the last one serves the submeshes beyond the list.
            const std::size_t submeshes = mesh.SubMeshCount();
            s.materials.assign(r->materials.begin(), r->materials.begin() + std::min(submeshes, r->materials.size()));
            s.materials.resize(submeshes, r->materials.back());
        }
        pending->meshes[i] = mesh;  // copied into storage kept from earlier cuts
        pending->planes[i] = request.plane.Transformed(t.WorldToLocalMatrix());
    }

    if (!def_.randomColor) pending->capMaterial = def_.defaultCapMaterial;
    else if (def_.gameConfigs.Empty()) pending->capMaterial = RandomColourMaterial();
    else pending->capMaterial = Require(def_.gameConfigs.Get(), &GetEntity(), "settings.gameConfigs").GetRandomColorMaterial();

    pending->slice = CutDef();
    pending->request = std::move(request);
    jobs.Compute(*pending);  // queued before it is ours to wait for: a record never queued is never waited on
    pending_ = std::move(pending);
    jobs.Track(this, Time::FrameCount());
    return true;
}

void SliceableAsync::Apply() {
    if (!pending_) return;
    pending_->WaitUntilComputed();
    std::unique_ptr<Pending> job = std::move(pending_);
    // The record goes back to the jobs module however this ends.
    struct Return {
        std::unique_ptr<Pending>& job;
        ~Return() {
            if (Runtime::HasCurrent()) SliceJobs::Of(Runtime::Current()).ReturnRecord(std::move(job));
        }
    } giveBack{job};
    if (job->failure) std::rethrow_exception(job->failure);
    std::vector<SliceResult>& results = job->results;

    CutOutcome& outcome = job->outcome;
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
        SliceJobs& jobs = SliceJobs::Of(Runtime::Current());
        std::string& name = job->partName;
        for (std::size_t i = 0; i < results.size(); ++i) {
            const Pending::Source& src = job->sources[i];
            for (int s = 0; s < 2; ++s) {
                auto& parts = s == 0 ? results[i].positive.parts : results[i].negative.parts;
                for (std::size_t k = 0; k < parts.size(); ++k) {
                    const double volume = std::abs(MeshVolume(parts[k]));
                    name = src.name;
                    name += s == 0 ? "_positive" : "_negative";
                    AppendIndex(name, k);
                    PieceDef piece;
                    piece.name = name;
                    piece.tag = src.tag;
                    piece.layer = src.layer;
                    piece.position = src.position;
                    piece.rotation = src.rotation;
                    piece.scale = src.scale;
                    piece.mesh = &parts[k];  // copied: the record keeps its storage for later cuts
                    piece.materials = src.materials;
                    piece.cap = job->capMaterial;
                    piece.body.mass = std::max(1e-4f, static_cast<float>(mass * (total > 0 ? volume / total : 1.0)));
                    piece.velocity = velocity;
                    piece.spin = spin;
                    piece.sliceable = def_.partsSliceable ? &def_ : nullptr;
                    Entity& part = jobs.Pieces().Make(*scene, piece);
                    if (def_.partsSliceable) {
                        auto& again = *part.GetComponent<SliceableAsync>();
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

SliceJobs::SliceJobs() {
    jobs_.reserve(8);
    due_.reserve(8);
    prepared_.reserve(8);
}

SliceJobs::~SliceJobs() = default;

SliceJobs& SliceJobs::Of(Runtime& runtime) {
    if (auto* j = runtime.FindModule<SliceJobs>()) return *j;
    return runtime.AddModule(std::make_unique<SliceJobs>());
}

std::unique_ptr<SliceableAsync::Pending> SliceJobs::TakeRecord() {
    if (spare_.empty()) return std::make_unique<SliceableAsync::Pending>();
    std::unique_ptr<SliceableAsync::Pending> record = std::move(spare_.back());
    spare_.pop_back();
    return record;
}

void SliceJobs::ReturnRecord(std::unique_ptr<SliceableAsync::Pending> record) {
    if (!record || spare_.size() >= kSpareRecords) return;
    record->Reset();
    if (spare_.capacity() == 0) spare_.reserve(kSpareRecords);
    // Taken last (records are taken from the back): the prepared records serve a cut each before one
    // whose results were handed to parts is used again.
    spare_.insert(spare_.begin(), std::move(record));
}

void SliceJobs::Prepare(Entity& sliceable, const SliceDef& slice) {
    // The worker's room for any cut of the largest mesh so far and of the parts cut from it, made
    // now instead of in play. A part has the source's vertices and triangles at most, plus its cap
    // (fewer than the source's), so twice the source covers it; parts made in play fit.
    std::vector<Entity*>& entities = prepared_;  // kept: parts are prepared in play
    entities.clear();
    CollectMeshEntities(sliceable, entities);
    SliceSize largest = reserved_;
    bool more = false;
    for (const Entity* e : entities) {
        const SliceSize size = SliceSize::Of(*e->GetComponent<MeshFilter>()->GetMesh());
        if (size.vertices <= reserved_.vertices && size.triangles <= reserved_.triangles &&
            size.submeshes <= reserved_.submeshes && (!size.uvs || reserved_.uvs))
            continue;
        more = true;
        largest.vertices = std::max(largest.vertices, 2 * size.vertices);
        largest.triangles = std::max(largest.triangles, 2 * size.triangles);
        largest.submeshes = std::max(largest.submeshes, size.submeshes + 8);  // caps of parts cut again
        largest.uvs |= size.uvs;
    }
    // Spare pieces, and room for their collision hulls, so that the pieces of cuts in play are made
    // without allocating (pieces of the level before come back as it unloads).
    const SliceSize& room = more ? largest : reserved_;
    pieces_.Reserve(kSparePieces, room);
    PhysicsWorld::Current().ConvexHulls().Reserve(kSparePieces, room.vertices);
    if (!more) return;
    reserved_ = largest;
    // A few records with room for a cut of this sliceable's meshes (parts made by a cut are
    // sliceables too, and ask for nothing more, so records are never added while a cut applies).
    std::vector<std::unique_ptr<SliceableAsync::Pending>> records;
    while (records.size() < kPreparedRecords) {
        records.push_back(TakeRecord());
        records.back()->ReserveFor(sliceable);
    }
    if (!worker_) worker_ = std::make_unique<Worker>();
    SliceableAsync::Pending& record = *records.front();
    record.reserve = largest;  // its meshes keep their room: a reserve computes nothing from them
    record.slice = slice;
    record.reserveOnly = true;
    worker_->Push(record);
    record.WaitUntilComputed();
    for (auto& r : records) ReturnRecord(std::move(r));
}

void SliceJobs::Compute(SliceableAsync::Pending& record) {
    if (!worker_) worker_ = std::make_unique<Worker>();
    worker_->Push(record);
}

void SliceJobs::Track(Handle<SliceableAsync> sliceable, std::uint64_t askedInFrame) {
    jobs_.push_back({sliceable, askedInFrame});
}

void SliceJobs::LateFrame() {
    const std::uint64_t frame = Time::FrameCount();
    due_.clear();
    std::erase_if(jobs_, [&](const Job& j) {
        if (!j.sliceable.Alive()) return true;  // its entity went away; the result is dropped with it
        if (j.frame >= frame) return false;
        due_.push_back(j);
        return true;
    });
    // Applying may ask for new cuts (from a callback), which land in jobs_, never in due_.
    for (std::size_t i = 0; i < due_.size(); ++i)
        if (SliceableAsync* s = due_[i].sliceable.Get()) Runtime::Current().Guard("applying a cut", s, [s] { s->Apply(); });
    due_.clear();
}

}  // namespace Engine
