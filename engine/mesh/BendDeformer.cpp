#include "engine/mesh/BendDeformer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Errors.h"
#include "engine/mesh/MeshRenderer.h"

namespace Engine {

BendDeformer::BendDeformer(BendDef def) : def_(def) {}

void BendDeformer::OnCreated() {
    auto* filter = GetEntity().GetComponent<MeshFilter>();
    if (!filter || !filter->GetMesh())
        throw MissingReferenceError("BendDeformer on '" + GetEntity().Name() + "': field 'mesh' needs a MeshFilter with a mesh");
    // The filter's mesh may be shared with other entities: bend a copy of our own.
    original_ = std::make_shared<const Mesh>(*filter->GetMesh());
    bent_ = std::make_shared<Mesh>(*original_);
    filter->SetMesh(bent_);
}

void BendDeformer::OnFirstFrame() { Refresh(); }

void BendDeformer::OnFrame() {
    if (Changed()) Refresh();
}

bool BendDeformer::Changed() const {
    return !everApplied_ || def_.angle != applied_.angle || def_.regionMin != applied_.regionMin ||
           def_.regionMax != applied_.regionMax || def_.centerOffset != applied_.centerOffset || def_.frame != applied_.frame;
}

void BendDeformer::Refresh() {
    if (!original_) return;
    Bend(*original_, def_, *bent_);
    bent_->MarkChanged();
    applied_ = def_;
    everApplied_ = true;
}

void BendDeformer::Bend(const Mesh& original, const BendDef& def, Mesh& out) {
    out.positions.resize(original.positions.size());
    out.normals.resize(original.normals.size());
    const float lo = std::min(def.regionMin, def.regionMax), hi = std::max(def.regionMin, def.regionMax);
    const float length = hi - lo;
    const float total = glm::radians(def.angle);
    if (total == 0.0f || length <= 0.0f) {
        out.positions = original.positions;
        out.normals = original.normals;
        return;
    }
    const float k = total / length;  // curvature: radians per unit along X
    const float r = 1.0f / k;
    const Quaternion toMesh = glm::normalize(def.frame);
    const Quaternion toDeformer = glm::inverse(toMesh);
    for (std::size_t i = 0; i < original.positions.size(); ++i) {
        const Vector3 q = toDeformer * original.positions[i] - def.centerOffset;
        const float clamped = std::clamp(q.x, lo, hi);
        // Bending starts at x = 0 (the centre): a part of the region below it bends the other way.
        const float theta = k * clamped;
        const float extra = q.x - clamped;
        const float c = std::cos(theta), s = std::sin(theta);
        Vector3 p;
        p.x = s * (r - q.y) + extra * c;
        p.y = r - c * (r - q.y) + extra * s;
        p.z = q.z;
        out.positions[i] = toMesh * (p + def.centerOffset);
        if (i < original.normals.size()) {
            const Vector3 n = toDeformer * original.normals[i];
            out.normals[i] = toMesh * Vector3(c * n.x - s * n.y, s * n.x + c * n.y, n.z);
        }
    }
}

}  // namespace Engine
