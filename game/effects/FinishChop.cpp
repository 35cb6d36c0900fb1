#include "game/effects/FinishChop.h"

#include <cmath>
#include <memory>

#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/PlaneSlicer.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/effects/GameFeel.h"

namespace {
// A stroke is the knife coming down: from this far up to this near the chop target.
constexpr float kStrokeTopDegrees = 8.0f;
constexpr float kStrokeBottomDegrees = 2.0f;

// The food's extent along world x nearest the blade (its lowest x).
float LowestX(const Engine::Entity& food) {
    const auto* filter = food.GetComponent<Engine::MeshFilter>();
    if (!filter || !filter->GetMesh()) return food.GetTransform().Position().x;
    const Engine::Matrix4 toWorld = food.GetTransform().LocalToWorldMatrix();
    float lowest = INFINITY;
    for (const Engine::Vector3& v : filter->GetMesh()->positions)
        lowest = std::min(lowest, (toWorld * Engine::Vector4(v, 1.0f)).x);
    return lowest;
}
}  // namespace

void FinishChop::OnFirstFrame() { MeasureFood(); }

void FinishChop::MeasureFood() {
    // The food only slides along x, so its lowest x keeps this offset from its position until cut.
    const Engine::Entity& food = *finish->finishCylinder;
    lowestOffset_ = LowestX(food) - food.GetTransform().Position().x;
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
    if (!food) return;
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
    auto* filter = food.GetComponent<Engine::MeshFilter>();
    auto* renderer = food.GetComponent<Engine::MeshRenderer>();
    if (!filter || !filter->GetMesh() || !renderer) return;
    Engine::Transform& t = food.GetTransform();
    const Engine::Plane world = Engine::Plane::FromNormalAndPoint({1, 0, 0}, {bladeX, 0, 0});
    Engine::SliceResult cut = Engine::SliceMesh(*filter->GetMesh(), world.Transformed(t.WorldToLocalMatrix()));
    if (!cut.Divided()) return;

    std::vector<std::shared_ptr<Engine::Material>> materials = renderer->materials;
    if (const Engine::MaterialAsset* inside = insideMaterial.Get()) {
        // The cut faces are the last submesh of each side; the skin keeps the first material.
        const std::size_t skins = filter->GetMesh()->SubMeshCount();
        materials.resize(skins, materials.empty() ? inside->Get() : materials.back());
        materials.push_back(inside->Get());
        renderer->materials = materials;
    }
    filter->SetMesh(std::make_shared<Engine::Mesh>(std::move(cut.positive.parts.front())));

    Engine::Scene* scene = food.GetScene();
    Engine::Entity& slice = scene->CreateEntity(food.Name() + "Slice");
    slice.SetLayer(food.Layer());
    Engine::Transform& st = slice.GetTransform();
    st.SetPositionAndRotation(t.Position(), t.Rotation());
    st.SetLocalScale(t.LossyScale());
    auto mesh = std::make_shared<Engine::Mesh>(std::move(cut.negative.parts.front()));
    slice.AddComponent<Engine::MeshFilter>(mesh);
    slice.AddComponent<Engine::MeshRenderer>().materials = materials;
    slice.AddComponent<Engine::MeshCollider>(Engine::MeshColliderDef{mesh, true, false});
    Engine::RigidbodyDef def;
    def.mass = sliceMass;
    auto& body = slice.AddComponent<Engine::Rigidbody>(def);
    // Away from the blade and over onto its face.
    body.SetVelocity({-0.5f, 0.3f, 0});
    body.SetAngularVelocity({0, 0, topple});

    MeasureFood();
    ++slices_;
    PlayFeelSound(sound.Get());
    if (GameFeel* feel = GameFeel::Find()) {
        feel->Shake(shake, shakeSeconds);
        ++feel->GetTally().chopSlices;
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
        .Field("sliceMass", &FinishChop::sliceMass)
        .Field("topple", &FinishChop::topple)
        .Field("shake", &FinishChop::shake)
        .Field("shakeSeconds", &FinishChop::shakeSeconds)
        .Field("sound", &FinishChop::sound);
}
