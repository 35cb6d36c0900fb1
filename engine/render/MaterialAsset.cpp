/*
 * Turns content descriptions into textures and materials. Activating a material asset builds one
 * Material from its declared values, sending each texture description through MakeTexture, and Get
 * then gives out that shared pointer. MeshMaterials gathers those pointers into the entity's mesh
 * renderer, so an asset must be activated before Apply runs for its material to be used. A texture
 * field read straight from JSON goes through the same MakeTexture.
 */
#include "engine/render/MaterialAsset.h"

#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Errors.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/Texture.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/ProceduralTextures.h"

namespace Engine {

// Maps the shared fields onto each generator's own parameters, so the two colours change role with
// the kind: colorA is the light wood, the high end of noise, the speck, the top of a tile or the
// face of a coin, and colorB is its counterpart.
std::shared_ptr<Texture> MakeTexture(const TextureSpec& description) {
    // Generators that count cells get a whole number of at least 1: 7.6 becomes 8 and 0.2 becomes
    // 1. Wood grain takes the unrounded value for its rings instead.
    const int detail = std::max(1, static_cast<int>(std::lround(description.detail)));
    switch (description.kind) {
        case ProceduralTextureKind::WoodGrain:
            return MakeWoodGrainTexture(
                {.width = description.width, .height = description.height, .light = description.colorA, .dark = description.colorB, .rings = description.detail, .seed = description.seed});
        case ProceduralTextureKind::Noise:
            return MakeNoiseTexture({.width = description.width, .height = description.height, .frequency = detail, .low = description.colorB,
                                     .high = description.colorA, .seed = description.seed});
        case ProceduralTextureKind::Speckles:
            return MakeSpecklesTexture({.width = description.width, .height = description.height, .ground = description.colorB,
                                        .speck = description.colorA, .cells = detail, .size = description.share,
                                        .stretch = description.stretch, .seed = description.seed});
        case ProceduralTextureKind::Stripes:
            return MakeStripesTexture({.width = description.width, .height = description.height, .a = description.colorB,
                                       .b = description.colorA, .count = detail, .share = description.share,
                                       .slant = description.slant, .seed = description.seed});
        // The columns are rounded after the multiplication, not taken from the rounded detail:
        // detail 8 with stretch 0.5 gives 4 tiles across U and 8 across V.
        case ProceduralTextureKind::Tiles:
            return MakeTilesTexture({.width = description.width, .height = description.height, .bottom = description.colorB,
                                     .top = description.colorA, .cellsU = std::max(1, static_cast<int>(std::lround(description.detail * description.stretch))),
                                     .cellsV = detail, .grout = description.share});
        // Only width sets the size of a coin; height, detail and seed have no effect on it.
        case ProceduralTextureKind::Coin:
            return MakeCoinTexture({.size = description.width, .face = description.colorA, .rim = description.colorB});
        case ProceduralTextureKind::Checker:
            break;
    }
    // Checker leaves the switch to end here, which also gives a value outside the enumerators a
    // texture and every path a return.
    return MakeCheckerTexture({.width = description.width, .height = description.height, .cells = detail, .a = description.colorA, .b = description.colorB});
}

const std::shared_ptr<Material>& MaterialAsset::Get() const {
    // Fails loudly with the asset's path, so that callers never receive an empty pointer to draw
    // with.
    if (!material_) throw EngineError("material asset '" + AssetPath() + "' was used before it was activated");
    return material_;
}

// Each activation makes a new Material instead of changing the previous one, so a pointer obtained
// earlier still refers to the earlier material.
void MaterialAsset::OnActivated() {
    material_ = std::make_shared<Material>(Name(), shader);
    material_->SetMainColor(color);
    // Named values follow the main colour in list order, so when a name is listed twice its later
    // value is set last.
    for (const NamedColor& c : colors) material_->SetColor(c.name, c.value);
    for (const NamedFloat& f : floats) material_->SetFloat(f.name, f.value);
    for (const NamedTexture& t : textures) {
        try {
            material_->SetTexture(t.name, MakeTexture(t.texture));
        } catch (const std::invalid_argument& e) {
            // The generator knows neither the asset nor the texture's name, so both are added here
            // for whoever has to correct the content. Other exception types pass through
            // unchanged.
            throw EngineError("material asset '" + AssetPath() + "': texture " + t.name + ": " + e.what());
        }
    }
}

// Rebuilds the renderer's list from nothing, so it can be called again after the handles or
// castShadows change without piling up materials.
void MeshMaterials::Apply() {
    auto* renderer = GetEntity().GetComponent<MeshRenderer>();
    if (!renderer) renderer = &GetEntity().AddComponent<MeshRenderer>();
    renderer->materials.clear();
    renderer->castShadows = castShadows;
    // Skipped entries leave no gap: with three handles and the second unset, the third asset's
    // material lands at index 1.
    for (const Handle<MaterialAsset>& h : materials)
        if (MaterialAsset* asset = h.Get(); asset && asset->IsActivated()) renderer->materials.push_back(asset->Get());
}

void MaterialAsset::Register(TypeRegistry& r) {
    r.Enum<ShaderKind>("Engine.ShaderKind")
        .Value("Lit", ShaderKind::Lit)
        .Value("Unlit", ShaderKind::Unlit)
        .Value("Metal", ShaderKind::Metal)
        .Value("Interface", ShaderKind::Interface);
    r.Enum<ProceduralTextureKind>("Engine.ProceduralTextureKind")
        .Value("WoodGrain", ProceduralTextureKind::WoodGrain)
        .Value("Checker", ProceduralTextureKind::Checker)
        .Value("Noise", ProceduralTextureKind::Noise)
        .Value("Speckles", ProceduralTextureKind::Speckles)
        .Value("Stripes", ProceduralTextureKind::Stripes)
        .Value("Tiles", ProceduralTextureKind::Tiles)
        .Value("Coin", ProceduralTextureKind::Coin);
    // Only the two sides carry a range here; detail is accepted as given, and MakeTexture does the
    // rounding and the lower limit.
    r.Record<TextureSpec>("Engine.TextureSpec")
        .Field("kind", &TextureSpec::kind)
        .Field("width", &TextureSpec::width, FieldRange::Between(1, kMaxTextureSide))
        .Field("height", &TextureSpec::height, FieldRange::Between(1, kMaxTextureSide))
        .Field("colorA", &TextureSpec::colorA)
        .Field("colorB", &TextureSpec::colorB)
        .Field("detail", &TextureSpec::detail)
        .Field("share", &TextureSpec::share)
        .Field("stretch", &TextureSpec::stretch)
        .Field("slant", &TextureSpec::slant)
        .Field("seed", &TextureSpec::seed);
    r.Record<NamedColor>("Engine.NamedColor").Field("name", &NamedColor::name).Field("value", &NamedColor::value);
    r.Record<NamedFloat>("Engine.NamedFloat").Field("name", &NamedFloat::name).Field("value", &NamedFloat::value);
    r.Record<NamedTexture>("Engine.NamedTexture").Field("name", &NamedTexture::name).Field("texture", &NamedTexture::texture);
    r.Asset<MaterialAsset>("Engine.MaterialAsset")
        .Field("shader", &MaterialAsset::shader)
        .Field("color", &MaterialAsset::color)
        .Field("colors", &MaterialAsset::colors)
        .Field("floats", &MaterialAsset::floats)
        .Field("textures", &MaterialAsset::textures);
}

void MeshMaterials::Register(TypeRegistry& r) {
    r.Component<MeshMaterials>("Engine.MeshMaterials")
        .Field("materials", &MeshMaterials::materials)
        .Field("castShadows", &MeshMaterials::castShadows)
        .Operation("Apply", &MeshMaterials::Apply);
}

void ValueReader<std::shared_ptr<Texture>>::Read(const nlohmann::json& value, std::shared_ptr<Texture>& out,
                                                 ReadContext& context) {
    // Null is a valid value meaning no texture, and it clears whatever the field held.
    if (detail::IsNull(value)) {
        out.reset();
        return;
    }
    TextureSpec description;
    ReadInto(value, description, context);
    // The field is assigned only once the texture has been built; a refused description goes to
    // the read context as a failure and leaves the field as it was.
    try {
        out = MakeTexture(description);
    } catch (const std::invalid_argument& e) {
        context.Fail(e.what());
    }
}

}  // namespace Engine
