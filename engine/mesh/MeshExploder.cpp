/*
 * Breaks the visible meshes under an entity into loose physics pieces. Explode gathers the source
 * entities, cuts a copy of each mesh with random planes, fits one material list to its fragments
 * and creates an entity per fragment. The target is hidden or destroyed last, because fragments
 * take their name, layer, pose and materials from the sources.
 */
#include "engine/mesh/MeshExploder.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/core/Errors.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/PlaneSlicer.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace Engine {
namespace {

// An inactive entity ends the walk for its whole subtree, while one that is merely hidden or has
// no mesh still has its children visited.
void CollectVisible(Entity& e, std::vector<Entity*>& out) {
    if (!e.ActiveInHierarchy()) return;
    auto* f = e.GetComponent<MeshFilter>();
    auto* r = e.GetComponent<MeshRenderer>();
    if (f && f->GetMesh() && r && r->visible && r->Enabled()) out.push_back(&e);
    for (std::size_t i = 0; i < e.ChildCount(); ++i) CollectVisible(e.Child(i), out);
}

Vector3 RandomDirection() {
    // Rejection sampling keeps the directions uniform.
    for (int i = 0; i < 32; ++i) {
        const Vector3 v(Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f));
        const float len = glm::length(v);
        // (0.3, 0.4, 0) has length 0.5 and gives (0.6, 0.8, 0); (0.9, 0.9, 0.9) lies outside the
        // unit sphere and is drawn again. The lower limit avoids dividing by almost zero.
        if (len > 1e-3f && len <= 1.0f) return v / len;
    }
    return {0, 1, 0};
}

Vector3 Centroid(const Mesh& m) {
    Vector3 sum(0);
    for (const Vector3& p : m.positions) sum += p;
    return m.positions.empty() ? sum : sum / static_cast<float>(m.positions.size());
}

}  // namespace

MeshExploder::MeshExploder(MeshExploderDef def) : def_(std::move(def)) {}

std::vector<Handle<Entity>> MeshExploder::Explode(Entity& target) {
    std::vector<Entity*> sources;
    CollectVisible(target, sources);
    std::vector<Handle<Entity>> made;
    Scene* scene = GetEntity().GetScene();
    if (!scene) scene = target.GetScene();
    if (!scene) throw EngineError("MeshExploder on '" + GetEntity().Name() + "': neither it nor '" + target.Name() + "' is in a scene");
    for (Entity* src : sources) {
        const Mesh& mesh = *src->GetComponent<MeshFilter>()->GetMesh();
        const Bounds bounds = mesh.ComputeBounds();
        const Vector3 centre = bounds.Center();
        // Half the diagonal of the bounds: a 2 x 2 x 1 box gives 1.5, so a Random::Value of 1 puts
        // the plane's point 0.375 from the centre.
        const float extent = glm::length(bounds.Size()) * 0.5f;

        // Cut all fragments by each random plane in turn; the cut faces take their own submesh.
        std::vector<Mesh> fragments{mesh};
        SliceDef slice;
        slice.splitDisjoint = true;
        for (int c = 0; c < def_.cuts && static_cast<int>(fragments.size()) < def_.maxFragments; ++c) {
            const Plane plane = Plane::FromNormalAndPoint(RandomDirection(), centre + RandomDirection() * (0.25f * extent * Random::Value()));
            std::vector<Mesh> next;
            for (Mesh& f : fragments) {
                // At the limit the remaining fragments pass through uncut instead of being
                // dropped, so no part of the mesh goes missing.
                if (static_cast<int>(next.size()) >= def_.maxFragments) {
                    next.push_back(std::move(f));
                    continue;
                }
                SliceResult r = SliceMesh(f, plane, slice);
                if (!r.Divided()) {
                    next.push_back(std::move(f));
                    continue;
                }
                // Fold the cap into the last submesh so that fragments keep the source's submesh count + 1.
                for (SliceSide* side : {&r.positive, &r.negative})
                    for (Mesh& part : side->parts) {
                        if (part.submeshes.size() > mesh.SubMeshesOrWhole().size() + 1) {
                            // Lengthening the earlier range needs the new cap's indices to follow
                            // it directly. With one source submesh, a second cut leaves surface,
                            // old cap and new cap, and the last two become one range.
                            SubMesh& last = part.submeshes[part.submeshes.size() - 2];
                            last.indexCount += part.submeshes.back().indexCount;
                            part.submeshes.pop_back();
                        }
                        next.push_back(std::move(part));
                    }
            }
            fragments = std::move(next);
        }

        const auto* renderer = src->GetComponent<MeshRenderer>();
        const std::size_t submeshes = mesh.SubMeshesOrWhole().size();
        std::vector<std::shared_ptr<Material>> materials = renderer->materials;
        if (!materials.empty()) {
            // With three submeshes, {A, B} is filled up to {A, B, B} and the inside material goes
            // fourth. The second resize drops surplus entries, which would otherwise push the
            // inside material past the cap's slot.
            materials.resize(std::max(submeshes, materials.size()), renderer->materials.back());
            materials.resize(submeshes);
            materials.push_back(def_.insideMaterial ? def_.insideMaterial : materials.back());
        }
        const Transform& st = src->GetTransform();
        const Vector3 worldCentre = st.TransformPoint(centre);
        for (std::size_t i = 0; i < fragments.size(); ++i) {
            auto fragMesh = std::make_shared<Mesh>(std::move(fragments[i]));
            Entity& frag = scene->CreateEntity(src->Name() + "_fragment" + std::to_string(i));
            frag.SetLayer(src->Layer());
            // Fragment vertices are still in the source's local space, so the source's world pose
            // and scale put each piece where it was cut.
            frag.GetTransform().SetPositionAndRotation(st.Position(), st.Rotation());
            frag.GetTransform().SetLocalScale(st.LossyScale());
            frag.AddComponent<MeshFilter>(fragMesh);
            frag.AddComponent<MeshRenderer>().materials = materials;
            frag.AddComponent<MeshCollider>(MeshColliderDef{fragMesh, true, false});
            RigidbodyDef rb;
            rb.mass = def_.fragmentMass;
            auto& body = frag.AddComponent<Rigidbody>(rb);
            Vector3 away = st.TransformPoint(Centroid(*fragMesh)) - worldCentre;
            // A fragment centred on the mesh, such as an uncut one, has no outward direction, and
            // a zero vector cannot be normalized.
            away = glm::length(away) > 1e-5f ? glm::normalize(away) : RandomDirection();
            body.SetVelocity(away * def_.speed + Vector3(0, def_.upwardSpeed, 0));
            body.SetAngularVelocity(RandomDirection() * (def_.spin * Random::Value()));
            Destroy(frag, def_.lifetime);
            made.emplace_back(&frag);
        }
    }
    // Runs even when no visible mesh was found, so Destroy removes the target although the
    // returned list is empty.
    switch (def_.target) {
    case ShatteredTarget::HideRenderers:
        for (Entity* src : sources) src->GetComponent<MeshRenderer>()->visible = false;
        break;
    case ShatteredTarget::Destroy:
        Destroy(target);
        break;
    case ShatteredTarget::Keep:
        break;
    }
    return made;
}

}  // namespace Engine
