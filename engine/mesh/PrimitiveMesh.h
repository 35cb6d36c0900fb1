#pragma once
// PrimitiveMesh: gives its entity's MeshFilter a mesh built from a primitive or read from an OBJ
// file, so that scenes can describe meshes as data. A primitive is built once per run for each distinct
// setting and shared by every entity that names it.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/mesh/Mesh.h"

namespace Engine {

/// The shapes a PrimitiveMesh can build.
enum class PrimitiveKind { Box, Cylinder, Sphere, Capsule, Torus, Obj };

class PrimitiveMesh : public Component {
public:
    PrimitiveKind kind = PrimitiveKind::Box;
    Vector3 size{1, 1, 1};    ///< box edge lengths
    float radius = 0.5f;      ///< cylinder, sphere, capsule; the torus's ring radius
    float minorRadius = 0.25f;  ///< the torus's tube radius
    float height = 1.0f;      ///< cylinder and capsule (the capsule's includes its ends)
    int segments = 24;        ///< around the axis
    int rings = 16;           ///< sphere rings pole to pole; capsule rings per end; torus tube sides
    std::string path;         ///< OBJ file, for kind Obj

    /// The mesh these settings describe, never changed once built: a primitive is the current run's
    /// shared one, an OBJ file is read anew; throws ObjError for an unreadable OBJ file.
    std::shared_ptr<const Mesh> Build() const;

protected:
    /// Sets the mesh into the entity's MeshFilter, adding one when there is none.
    void OnCreated() override;
};

}  // namespace Engine
