#pragma once
// How a material's named properties become the inputs of the renderer's shaders.
#include <memory>

#include "engine/core/Math.h"
#include "engine/mesh/Material.h"

namespace Engine {

class Texture;

/// Property names the shaders read. Content may use either name of a pair.
inline constexpr const char* kMainTextureProperty = "_MainTex";
inline constexpr const char* kZoneTextureProperty = "Texture2D_7500B967";
inline constexpr const char* kZoneColorProperty = "Color_1419722C";
inline constexpr const char* kGlossinessProperty = "_Glossiness";
inline constexpr const char* kTilingProperty = "_Tiling";

struct SurfaceParams {
    ShaderKind shader = ShaderKind::Lit;
    /// "_Color" multiplied by the zone colour when one is set.
    Color color = Color::White();
    /// The zone texture when set, else "_MainTex"; null draws untextured.
    std::shared_ptr<Texture> texture;
    /// Specular strength 0..1; metal defaults high, lit surfaces low.
    float glossiness = 0.1f;
    /// Texture repeats across the mesh's UV range.
    float tiling = 1.0f;
};

SurfaceParams ResolveSurface(const Material& material);

}  // namespace Engine
