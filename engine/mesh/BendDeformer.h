#pragma once
// BendDeformer: bends its entity's mesh about an axis. In the deformer's space the mesh runs along +X,
// curls towards +Y and turns about Z; the bend starts at the centre and spans [regionMin, regionMax]
// along X, with straight continuation beyond. The deformer keeps the original mesh and a copy of its
// own; its per-frame update takes the settings of that frame, and the copy is bent to them when it is
// next read (drawn, cut, a collider built from it), so frames nobody looks at cost no bend.
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/mesh/Mesh.h"

namespace Engine {

/// Settings of a bend; every field has a usable default.
struct BendDef {
    /// Total bend in degrees over the region (0 leaves the mesh as it is).
    float angle = 90.0f;
    /// The part of the X axis, relative to the centre, that bends.
    float regionMin = 0.0f;
    float regionMax = 1.0f;
    /// The bend's centre, in the deformer's space.
    Vector3 centerOffset{0, 0, 0};
    /// Rotation from the deformer's space into the mesh's space (chooses the bend axis).
    Quaternion frame{1, 0, 0, 0};
};

struct MeshTypeAccess;

class BendDeformer : public Behaviour {
public:
    explicit BendDeformer(BendDef def = {});

    const BendDef& Settings() const { return def_; }
    /// Changes take effect at the deformer's next update: the mesh read afterwards is bent with them.
    void SetSettings(const BendDef& def) { def_ = def; }
    const Vector3& CenterOffset() const { return def_.centerOffset; }
    void SetCenterOffset(const Vector3& offset) { def_.centerOffset = offset; }
    float Angle() const { return def_.angle; }
    void SetAngle(float degrees) { def_.angle = degrees; }

    /// Takes the settings now, whatever has changed (also done on the first frame and whenever a
    /// setting changed); the mesh is bent with them when it is next read.
    void Refresh();
    /// Bends `original` into `out` (same topology) with the given settings.
    static void Bend(const Mesh& original, const BendDef& def, Mesh& out);

    void OnFirstFrame() override;
    void OnFrame() override;

protected:
    void OnCreated() override;

private:
    friend struct MeshTypeAccess;  // content registration of the settings
    /// The original in the deformer's space: it stays while only the bend changes.
    struct Prepared {
        Quaternion frame{1, 0, 0, 0};
        std::vector<Vector3> points;   // the original's positions
        std::vector<Vector3> normals;  // and its normals
    };
    static void Prepare(const Mesh& original, const Quaternion& frame, Prepared& into);
    static void BendPrepared(const Mesh& original, const Prepared& in, const BendDef& def, Mesh& out);
    bool Changed() const;

    /// The original, the bent copy and the settings it is still to be bent to. The filter's read
    /// shares it, so a pending bend is still made when the deformer has gone first.
    struct Copy {
        std::shared_ptr<const Mesh> original;
        std::shared_ptr<Mesh> bent;
        Prepared prepared;
        bool isPrepared = false;
        BendDef wanted;
        bool pending = false;
        void BringUpToDate();
    };

    BendDef def_;
    BendDef applied_;
    bool everApplied_ = false;
    std::shared_ptr<Copy> copy_;
};

}  // namespace Engine
