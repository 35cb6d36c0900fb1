/*
 * Resolves a material's named properties into one plain struct, with fallbacks for absent values
 * and numbers kept in range.
 */
#include "engine/render/SurfaceParams.h"

#include <algorithm>

namespace Engine {

SurfaceParams ResolveSurface(const Material& material) {
    SurfaceParams p;
    p.shader = material.Shader();
    p.color = material.MainColor();
    if (const auto zone = material.GetColor(kZoneColorProperty))
        p.color = {p.color.r * zone->r, p.color.g * zone->g, p.color.b * zone->b, p.color.a * zone->a};
    p.texture = material.GetTexture(kZoneTextureProperty);
    if (!p.texture) p.texture = material.GetTexture(kMainTextureProperty);
    // The fallback depends on the shader read above, 0.9 for metal and 0.1 otherwise; a stored 1.5
    // becomes 1.
    p.glossiness = std::clamp(material.GetFloat(kGlossinessProperty).value_or(p.shader == ShaderKind::Metal ? 0.9f : 0.1f),
                              0.0f, 1.0f);
    p.tiling = std::max(0.001f, material.GetFloat(kTilingProperty).value_or(1.0f));
    return p;
}

}  // namespace Engine
