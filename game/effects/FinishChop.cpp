#include "game/effects/FinishChop.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/effects/GameFeel.h"
#include "game/services/PlaySound.h"

namespace {
// A stroke is the knife coming down: from this far up to this near the chop target.
constexpr float kStrokeTopDegrees = 8.0f;
constexpr float kStrokeBottomDegrees = 2.0f;
// Each slice turns over a little further out and higher than the one before, so they lie fanned.
constexpr float kFanStep = 0.05f;
constexpr float kStackStep = 0.012f;

Engine::Bounds WorldBounds(const Engine::Mesh& mesh, const Engine::Transform& t) {
    const Engine::Matrix4 toWorld = t.LocalToWorldMatrix();
    Engine::Bounds b{Engine::Vector3(INFINITY), Engine::Vector3(-INFINITY)};
    for (const Engine::Vector3& v : mesh.positions) {
        const Engine::Vector3 w(toWorld * Engine::Vector4(v, 1.0f));
        b.min = glm::min(b.min, w);
        b.max = glm::max(b.max, w);
    }
    return b;
}

// WorldBounds(mesh, t).min.x, working out only the x of each point (the same sums, so the same value).
float LowestX(const Engine::Mesh& mesh, const Engine::Transform& t) {
    const Engine::Matrix4 m = t.LocalToWorldMatrix();
    float lowest = INFINITY;
    for (const Engine::Vector3& v : mesh.positions)
        lowest = std::min(lowest, m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z + m[3][0] * 1.0f);
    return lowest;
}

// The cut faces of every cut so far become one submesh after the food's own, so the material list
// never grows. The slicer lays submeshes out one after the other, so they join into one range.
void JoinCuts(Engine::Mesh& m, std::size_t skins) {
    if (m.submeshes.size() <= skins + 1) return;
    const Engine::SubMesh first = m.submeshes[skins];
    const Engine::SubMesh last = m.submeshes.back();
    m.submeshes[skins] = {first.indexStart, last.indexStart + last.indexCount - first.indexStart};
    m.submeshes.resize(skins + 1);
}

void CopyInto(const Engine::Mesh& from, Engine::Mesh& to) {
    // Element-wise copies keep the target's arrays, which are large enough after the first chop.
    to.positions.assign(from.positions.begin(), from.positions.end());
    to.normals.assign(from.normals.begin(), from.normals.end());
    to.uvs.assign(from.uvs.begin(), from.uvs.end());
    to.indices.assign(from.indices.begin(), from.indices.end());
    to.submeshes.assign(from.submeshes.begin(), from.submeshes.end());
    to.MarkChanged();
}

void TakeInto(Engine::Mesh& from, Engine::Mesh& to) {
    // The arrays change places instead of being copied: both have room for any cut of the food, so the
    // cut result keeps room for the next chop.
    std::swap(from.positions, to.positions);
    std::swap(from.normals, to.normals);
    std::swap(from.uvs, to.uvs);
    std::swap(from.indices, to.indices);
    std::swap(from.submeshes, to.submeshes);
    to.MarkChanged();
}

// The first active T in the loaded scenes, as FindFirstActive gives it, kept in `kept` from one chop to
// the next while it stays active: a search walks every scene, and chops come a few frames apart.
template <class T>
T* Kept(Engine::Handle<T>& kept) {
    if (T* t = kept.Get(); t && t->IsActiveAndEnabled()) return t;
    T* found = Engine::Runtime::Current().Scenes().FindFirstActive<T>();
    kept = found;
    return found;
}

void Reserve(Engine::Mesh& m, const Engine::Mesh& like, bool forSlicer = false) {
    // Room for a piece of `like` and its cut face; the slicer itself asks for room for the worst case
    // (every triangle split), so its result arrays get that.
    const std::size_t triangles = like.TriangleCount();
    const std::size_t vertices = forSlicer ? 4 * like.positions.size() + 4 * triangles + 256 : like.positions.size() * 2 + 64;
    const std::size_t indices = forSlicer ? 24 * triangles + 768 : like.indices.size() * 2 + 192;
    m.positions.reserve(vertices);
    m.normals.reserve(vertices);
    m.uvs.reserve(vertices);
    m.indices.reserve(indices);
    m.submeshes.reserve(8);
}
}  // namespace

void FinishChop::OnFirstFrame() {
    Engine::Entity& food = *finish->finishCylinder;
    auto* filter = food.GetComponent<Engine::MeshFilter>();
    auto* renderer = food.GetComponent<Engine::MeshRenderer>();
    if (!filter || !filter->GetMesh() || !renderer) return;  // nothing to chop: the slide goes on as it is
    // The food's own copy: a mesh may be shared with other entities until one changes it.
    food_ = std::make_shared<Engine::Mesh>(*filter->GetMesh());
    Reserve(*food_, *food_, true);
    filter->SetMesh(food_);
    skins_ = food_->SubMeshCount();
    materials_ = renderer->materials;
    if (materials_.empty()) return;
    materials_.resize(skins_, materials_.back());
    const Engine::MaterialAsset* inside = insideMaterial.Get();
    materials_.push_back(inside ? inside->Get() : materials_.back());
    renderer->materials = materials_;
    // Room on this thread for the worst chop of this food, and in the kept result for its output, so
    // that chopping in play allocates nothing in the slicer.
    Engine::ReserveSlice(*food_, Engine::SliceDef{}, &cut_);
    // The slices, ready and hidden.
    sliceName_ = food.Name() + "Slice";
    Engine::Scene& scene = *food.GetScene();
    pool_.resize(static_cast<std::size_t>(std::max(1, maxSlices)));
    for (Slice& s : pool_) {
        Engine::Entity& e = scene.CreateEntity(sliceName_);
        e.SetLayer(food.Layer());
        e.SetActive(false);
        s.mesh = std::make_shared<Engine::Mesh>();
        Reserve(*s.mesh, *food_);
        e.AddComponent<Engine::MeshFilter>(s.mesh);
        e.AddComponent<Engine::MeshRenderer>().materials = materials_;
        s.entity = &e;
    }
    MeasureFood();
}

void FinishChop::MeasureFood() {
    // The food only slides along x, so its lowest x keeps this offset from its position until cut.
    const Engine::Entity& food = *finish->finishCylinder;
    lowestOffset_ = LowestX(*food_, food.GetTransform()) - food.GetTransform().Position().x;
}

float FinishChop::KnifeAngle() {
    if (!cutter_.Alive()) cutter_ = Engine::Runtime::Current().Scenes().FindFirstActive<FinishCut>();
    FinishCut* cut = cutter_.Get();
    if (!cut) return 0;
    const Engine::Entity* root = cut->knifeRoot.TryGet();
    if (!root) return 0;
    const Engine::Quaternion q = root->GetTransform().Rotation();
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(q.w))));
}

void FinishChop::OnPhysicsStep() {
    Engine::Entity* food = finish->finishCylinder.TryGet();
    if (!food || !food_) return;
    const float angle = KnifeAngle();
    if (angle >= kStrokeTopDegrees) armed_ = true;
    const bool stroke = armed_ && angle <= kStrokeBottomDegrees && lastAngle_ > kStrokeBottomDegrees;
    lastAngle_ = angle;
    // How far the food reaches past the blade.
    const float past = bladeX - (food->GetTransform().Position().x + lowestOffset_);
    if ((stroke && past >= minThickness) || past >= maxThickness) {
        if (stroke) armed_ = false;
        Chop();
    }
}

void FinishChop::Chop() {
    Engine::Entity& food = *finish->finishCylinder;
    const Engine::Transform& t = food.GetTransform();
    const Engine::Plane world = Engine::Plane::FromNormalAndPoint({1, 0, 0}, {bladeX, 0, 0});
    Engine::SliceMesh(*food_, world.Transformed(t.WorldToLocalMatrix()), Engine::SliceDef{}, cut_);
    if (!cut_.Divided()) return;
    Engine::Mesh& rest = cut_.positive.parts.front();
    Engine::Mesh& off = cut_.negative.parts.front();
    JoinCuts(rest, skins_);
    JoinCuts(off, skins_);
    TakeInto(rest, *food_);

    // The oldest slice makes way when every one is out.
    Slice& slice = *std::max_element(pool_.begin(), pool_.end(), [](const Slice& a, const Slice& b) {
        return (a.age < 0 ? INFINITY : a.age) < (b.age < 0 ? INFINITY : b.age);
    });
    Engine::Entity* e = slice.entity.Get();
    if (!e) return;  // taken out by someone else: this cut shows no slice
    CopyInto(off, *slice.mesh);
    slice.position = t.Position();
    slice.rotation = t.Rotation();
    e->GetTransform().SetLocalScale(t.LossyScale());
    const Engine::Bounds b = WorldBounds(off, t);
    const float k = static_cast<float>(slices_ % std::max(1, maxSlices));
    slice.pivot = {b.min.x - kFanStep * k, b.min.y + kStackStep * k, (b.min.z + b.max.z) / 2};
    slice.age = 0;
    Place(slice);
    e->SetActive(true);

    MeasureFood();
    ++slices_;
    if (Engine::AudioClip* clip = sound.Get())
        if (auto* player = Kept(player_)) player->PlaySoundByClip(*clip);
    if (GameFeel* feel = Kept(feel_)) {
        feel->Shake(shake, shakeSeconds);
        ++feel->GetTally().chopSlices;
    }
}

void FinishChop::Place(Slice& slice) const {
    // Over onto its face, away from the blade, falling faster as it goes.
    const float u = toppleSeconds > 0 ? std::min(1.0f, slice.age / toppleSeconds) : 1.0f;
    const Engine::Quaternion turn = glm::angleAxis(glm::radians(90.0f) * u * u, Engine::Vector3(0, 0, 1));
    Engine::Entity* e = slice.entity.Get();
    if (!e) return;
    e->GetTransform().SetPositionAndRotation(slice.pivot + turn * (slice.position - slice.pivot), turn * slice.rotation);
}

void FinishChop::OnFrame() {
    const float dt = Engine::Time::DeltaTime();
    for (Slice& s : pool_) {
        if (s.age < 0 || s.age >= toppleSeconds) continue;
        s.age = std::min(s.age + dt, toppleSeconds);
        Place(s);
    }
}

void FinishChop::Register(Engine::TypeRegistry& r) {
    r.Component<FinishChop>("FinishChop")
        .Base<Engine::Behaviour>()
        .Field("finish", &FinishChop::finish)
        .Field("insideMaterial", &FinishChop::insideMaterial)
        .Field("bladeX", &FinishChop::bladeX)
        .Field("minThickness", &FinishChop::minThickness)
        .Field("maxThickness", &FinishChop::maxThickness)
        .Field("maxSlices", &FinishChop::maxSlices)
        .Field("toppleSeconds", &FinishChop::toppleSeconds)
        .Field("shake", &FinishChop::shake)
        .Field("shakeSeconds", &FinishChop::shakeSeconds)
        .Field("sound", &FinishChop::sound);
}
