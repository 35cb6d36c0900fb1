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
    copy_ = std::make_shared<Copy>();
    copy_->original = std::make_shared<const Mesh>(*filter->GetMesh());
    copy_->bent = std::make_shared<Mesh>(*copy_->original);
    // Room for the original in the deformer's space now: the first bend may be made in play (a release).
    copy_->prepared.points.reserve(copy_->original->positions.size());
    copy_->prepared.normals.reserve(copy_->original->normals.size());
    filter->SetMesh(copy_->bent, [copy = copy_] { copy->BringUpToDate(); });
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
    if (!copy_) return;
    copy_->wanted = def_;
    copy_->pending = true;
    applied_ = def_;
    everApplied_ = true;
}

void BendDeformer::Copy::BringUpToDate() {
    if (!pending) return;
    pending = false;
    // Only the bend changes from update to update (a roll moves the centre): the points in the
    // deformer's space are kept until the frame changes.
    if (!isPrepared || wanted.frame != prepared.frame) {
        Prepare(*original, wanted.frame, prepared);
        isPrepared = true;
    }
    BendPrepared(*original, prepared, wanted, *bent);
    bent->MarkChanged();
}

void BendDeformer::Prepare(const Mesh& original, const Quaternion& frame, Prepared& into) {
    into.frame = frame;
    const Quaternion toDeformer = glm::inverse(glm::normalize(frame));
    into.points.clear();
    for (const Vector3& v : original.positions) into.points.push_back(toDeformer * v);
    into.normals.clear();
    for (const Vector3& n : original.normals) into.normals.push_back(toDeformer * n);
}

void BendDeformer::Bend(const Mesh& original, const BendDef& def, Mesh& out) {
    Prepared in;
    Prepare(original, def.frame, in);
    BendPrepared(original, in, def, out);
}

void BendDeformer::BendPrepared(const Mesh& original, const Prepared& in, const BendDef& def, Mesh& out) {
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
    for (std::size_t i = 0; i < in.points.size(); ++i) {
        const Vector3 q = in.points[i] - def.centerOffset;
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
        if (i < in.normals.size()) {
            const Vector3& n = in.normals[i];
            out.normals[i] = toMesh * Vector3(c * n.x - s * n.y, s * n.x + c * n.y, n.z);
        }
    }
}

}  // namespace Engine
