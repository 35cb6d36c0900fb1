#pragma once
// Zoning: one index switches every registered shared material to its matching texture and colour
// variant, so the whole environment changes look at once.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/mesh/Material.h"
#include "engine/mesh/Texture.h"

namespace TarnFramework::Game::Level {

/// The variant lists of one material, zone k taking entry k, and whether each kind is applied.
struct MaterialProps {
    /// Whether a zone change sets the colour property.
    bool colorChangeIsActive = false;
    /// Whether a zone change sets the texture property.
    bool textureChangeIsActive = true;
    /// Colour variant k for zone k.
    std::vector<Engine::Color> colors;
    /// Texture variant k for zone k.
    std::vector<std::shared_ptr<Engine::Texture>> textures;

    bool ColorChangeIsActive() const { return colorChangeIsActive; }
    bool TextureChangeIsActive() const { return textureChangeIsActive; }
    const std::vector<Engine::Color>& Colors() const { return colors; }
    const std::vector<std::shared_ptr<Engine::Texture>>& Textures() const { return textures; }

    /// The texture of zone `index`, or empty beyond the list.
    std::shared_ptr<Engine::Texture> GetTextureByIndex(int index) const;
    /// The colour of zone `index`, or opaque white beyond the list.
    Engine::Color GetColorByIndex(int index) const;
};

/// One shared material that a zone change affects, and the properties it writes.
struct ZoneElement {
    /// Default shader property names of the environment materials.
    static constexpr const char* kDefaultTextureId = "Texture2D_7500B967";
    static constexpr const char* kDefaultColorId = "Color_1419722C";

    /// The material's texture property that receives the zone's texture.
    std::string textureId = kDefaultTextureId;
    /// The material's colour property that receives the zone's colour.
    std::string colorId = kDefaultColorId;
    /// The shared material that is changed; every renderer holding it changes with it.
    std::shared_ptr<Engine::Material> material;
    /// The variant lists and switches.
    MaterialProps materialProps;

    /// The variant lists and switches (named Get… because the type already takes the plain name).
    const MaterialProps& GetMaterialProps() const { return materialProps; }

    /// Applies zone `index` (0 or more) to the material. Throws MissingReferenceError without one.
    void SetMaterialTexture(int index) const;
};

class Zoning : public Engine::DataAsset {
public:
    /// Editor-set: the materials a zone change affects, in update order.
    std::vector<ZoneElement> elements;
    /// Editor-set: the zone Select applies.
    std::int32_t selectedZoningIndex = 0;

    /// Applies zone selectedZoningIndex.
    void Select();
    /// Applies a zone drawn uniformly from 0 to Max(), the current one included.
    void SelectRandomZoning();
    /// Applies zone `index` clamped to 0..Max().
    void SetZoningByIndex(int index);

    /// The largest zone index: the longest variant list of any element, less one; 0 with none.
    int Max() const;
};

}  // namespace TarnFramework::Game::Level
