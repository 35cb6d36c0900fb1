#include "engine/mesh/PrimitiveMesh.h"

#include "engine/core/Entity.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/ObjLoader.h"
#include "engine/mesh/Primitives.h"

namespace Engine {

std::shared_ptr<Mesh> PrimitiveMesh::Build() const {
    switch (kind) {
    case PrimitiveKind::Box: return std::make_shared<Mesh>(MakeBox(size));
    case PrimitiveKind::Cylinder: return std::make_shared<Mesh>(MakeCylinder(radius, height, segments));
    case PrimitiveKind::Sphere: return std::make_shared<Mesh>(MakeSphere(radius, segments, rings));
    case PrimitiveKind::Capsule: return std::make_shared<Mesh>(MakeCapsule(radius, height, segments, rings));
    case PrimitiveKind::Torus: return std::make_shared<Mesh>(MakeTorus(radius, minorRadius, segments, rings));
    case PrimitiveKind::Obj: return std::make_shared<Mesh>(LoadObj(path).mesh);
    }
    return std::make_shared<Mesh>(MakeBox(size));
}

void PrimitiveMesh::OnCreated() {
    auto* filter = GetEntity().GetComponent<MeshFilter>();
    if (!filter) filter = &GetEntity().AddComponent<MeshFilter>();
    filter->SetMesh(Build());
}

}  // namespace Engine
