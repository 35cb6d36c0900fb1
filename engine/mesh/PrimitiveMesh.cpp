/*
 * Builds a component's mesh from its settings and puts it in the entity's MeshFilter when the
 * component is created. Primitives go through a map kept in the current run's context, so equal
 * settings share one immutable mesh; OBJ files bypass it.
 */
#include "engine/mesh/PrimitiveMesh.h"

#include <map>
#include <tuple>

#include "engine/core/Entity.h"
#include "engine/core/RuntimeContext.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/ObjLoader.h"
#include "engine/mesh/Primitives.h"

namespace Engine {

namespace {

Mesh BuildPrimitive(const PrimitiveMesh& p) {
    switch (p.kind) {
    case PrimitiveKind::Box: return MakeBox(p.size);
    case PrimitiveKind::Cylinder: return MakeCylinder(p.radius, p.height, p.segments);
    case PrimitiveKind::Sphere: return MakeSphere(p.radius, p.segments, p.rings);
    case PrimitiveKind::Capsule: return MakeCapsule(p.radius, p.height, p.segments, p.rings);
    case PrimitiveKind::Torus: return MakeTorus(p.radius, p.minorRadius, p.segments, p.rings);
    case PrimitiveKind::Obj: return LoadObj(p.path).mesh;
    }
    // Reached only when kind holds a value outside the enum.
    return MakeBox(p.size);
}

// The primitives built in one run, by setting: scenes use the same few boxes and spheres many times.
struct PrimitiveModels {
    using Key = std::tuple<PrimitiveKind, float, float, float, float, float, float, int, int>;
    std::map<Key, std::shared_ptr<const Mesh>> built;
};

}  // namespace

std::shared_ptr<const Mesh> PrimitiveMesh::Build() const {
    // A file may change between loads: it is read each time.
    if (kind == PrimitiveKind::Obj) return std::make_shared<const Mesh>(BuildPrimitive(*this));
    // The first lookup of a setting inserts a null pointer, which the build below fills through
    // this reference. The key holds every number, used by the kind or not: two equal boxes with
    // different radius values get separate meshes.
    std::shared_ptr<const Mesh>& model = CurrentContext().Part<PrimitiveModels>()->built[
        {kind, size.x, size.y, size.z, radius, minorRadius, height, segments, rings}];
    if (!model) model = std::make_shared<const Mesh>(BuildPrimitive(*this));
    return model;
}

void PrimitiveMesh::OnCreated() {
    auto* filter = GetEntity().GetComponent<MeshFilter>();
    if (!filter) filter = &GetEntity().AddComponent<MeshFilter>();
    filter->SetMesh(Build());
}

}  // namespace Engine
