#pragma once
// Assets that hand materials to the mesh layer: content materials, and a game's source of random cap
// materials. The mesh layer reads material fields through them without knowing what implements them.
#include <memory>

#include "engine/core/Asset.h"
#include "engine/mesh/Material.h"
#include "engine/reflect/Values.h"

namespace Engine {

/// An asset holding one shared material.
class MaterialSource : public DataAsset {
public:
    /// The shared material; throws EngineError naming the asset when it is not ready.
    virtual const std::shared_ptr<Material>& Get() const = 0;
};

/// An asset that picks a random cap material for each cut.
class RandomMaterialSource : public DataAsset {
public:
    /// One of the source's materials; throws EngineError when it has none.
    virtual std::shared_ptr<Material> GetRandomColorMaterial() const = 0;
};

/// A field holding a shared material reads a reference to a material asset ({"asset": "materials/Board"})
/// and takes that asset's material, so the field and every renderer given the asset share one material.
template <>
struct ValueReader<std::shared_ptr<Material>> {
    static void Read(const nlohmann::json& value, std::shared_ptr<Material>& out, ReadContext& context);
};

}  // namespace Engine
