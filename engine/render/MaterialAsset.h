#pragma once
// MaterialAsset: a material declared by content. It builds one shared Material when activated;
// every renderer given the asset draws with that same material, so a change to it (a zone switch,
// for instance) shows on all of them. MeshMaterials hands the assets' materials to a mesh renderer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/mesh/Material.h"
#include "engine/mesh/MaterialSource.h"
#include "engine/reflect/Values.h"

namespace Engine {

class Texture;
class TypeRegistry;

enum class ProceduralTextureKind { WoodGrain, Checker, Noise, Speckles, Stripes, Tiles, Coin };

/// A texture generated on the CPU, described by content.
struct TextureSpec {
    ProceduralTextureKind kind = ProceduralTextureKind::Checker;
    int width = 128, height = 128;
    Color colorA = Color::White();
    Color colorB{0.2f, 0.2f, 0.2f, 1};
    /// Cells of a checker, lattice frequency of noise, rings of wood grain, specks or stripes per side.
    float detail = 8;
    /// Speck radius per cell, or the share of each stripe period in colorA.
    float share = 0.25f;
    /// Speck elongation along U, tiles across U per tile across V; stripes' slant (whole stripes
    /// across V per stripe across U).
    float stretch = 1;
    int slant = 0;
    std::uint32_t seed = 1;
};

/// Makes the texture a description asks for; throws std::invalid_argument for a size out of range.
std::shared_ptr<Texture> MakeTexture(const TextureSpec& description);

struct NamedColor {
    std::string name;
    Color value = Color::White();
};
struct NamedFloat {
    std::string name;
    float value = 0;
};
struct NamedTexture {
    std::string name;
    TextureSpec texture;
};

class MaterialAsset : public MaterialSource {
public:
    ShaderKind shader = ShaderKind::Lit;
    /// The base colour ("_Color").
    Color color = Color::White();
    std::vector<NamedColor> colors;
    std::vector<NamedFloat> floats;
    std::vector<NamedTexture> textures;

    /// The shared material; throws EngineError naming the asset when it has not been activated.
    const std::shared_ptr<Material>& Get() const override;

    static void Register(TypeRegistry& registry);

protected:
    void OnActivated() override;

private:
    std::shared_ptr<Material> material_;
};

/// Gives the entity's mesh renderer (added when missing) the materials of the listed assets, one per
/// submesh, when created and whenever Apply is called.
class MeshMaterials : public Component {
public:
    std::vector<Handle<MaterialAsset>> materials;
    /// Whether the mesh casts shadows (a backdrop, say, need not).
    bool castShadows = true;

    /// Hands the materials over; destroyed or unset assets are skipped.
    void Apply();

    static void Register(TypeRegistry& registry);

protected:
    void OnCreated() override { Apply(); }
};

/// A field holding a texture reads a procedural texture description (an Engine.TextureSpec object).
template <>
struct ValueReader<std::shared_ptr<Texture>> {
    static void Read(const nlohmann::json& value, std::shared_ptr<Texture>& out, ReadContext& context);
};

}  // namespace Engine
