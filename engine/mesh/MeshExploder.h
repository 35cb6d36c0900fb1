#pragma once
// MeshExploder: shatters an entity's meshes into fragments that fly apart under physics and are
// destroyed after a while. Lives on a scene's explosion object; one call per shattering.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/mesh/Material.h"

namespace Engine {

class Entity;

/// What happens to the shattered entity itself.
enum class ShatteredTarget {
    HideRenderers,  ///< its mesh renderers stop drawing; everything else carries on
    Destroy,        ///< destroyed at the end of the frame
    Keep,           ///< left as it is
};

/// Settings of an explosion; every field has a usable default.
struct MeshExploderDef {
    /// Random planes cut every mesh; each plane can double the fragments, up to `maxFragments`.
    int cuts = 3;
    int maxFragments = 16;
    /// Speed (m/s) given to each fragment away from the mesh's centre, and extra speed upward.
    float speed = 3.0f;
    float upwardSpeed = 1.0f;
    /// Largest spin (rad/s) about a random axis.
    float spin = 6.0f;
    /// Seconds of game time before the fragments are destroyed.
    float lifetime = 2.0f;
    /// Mass of each fragment (kg).
    float fragmentMass = 0.1f;
    ShatteredTarget target = ShatteredTarget::HideRenderers;
    /// Material of the faces the shattering opens; null uses each mesh's last material.
    std::shared_ptr<Material> insideMaterial;
};

struct MeshTypeAccess;

class MeshExploder : public Component {
public:
    explicit MeshExploder(MeshExploderDef def = {});

    MeshExploderDef& Settings() { return def_; }

    /// Shatters every visible mesh of `target` and its descendants; returns the fragments made.
    std::vector<Handle<Entity>> Explode(Entity& target);

private:
    friend struct MeshTypeAccess;  // content registration of the settings
    MeshExploderDef def_;
};

}  // namespace Engine
