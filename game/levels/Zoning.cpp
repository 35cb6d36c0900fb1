/*
 * Applies one numbered look, a zone, to a set of materials. Zoning clamps the requested index to
 * the longest texture or colour list among its elements, checks that the materials are assigned,
 * and then has each element set its own material. An element whose lists are shorter than the
 * index falls back by itself, so the lists need not have equal lengths.
 */
#include "game/levels/Zoning.h"

#include <string>

#include "engine/core/Errors.h"
#include "engine/core/Random.h"

namespace TarnFramework::Game::Level {

std::shared_ptr<Engine::Texture> MaterialProps::GetTextureByIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(textures.size())) return nullptr;
    return textures[static_cast<std::size_t>(index)];
}

// Outside the list the result is white, not "no change": an element with colour changes active and
// 2 colours turns white in zone 3. Textures differ, as a null result leaves the material's texture
// alone.
Engine::Color MaterialProps::GetColorByIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(colors.size())) return Engine::Color::White();
    return colors[static_cast<std::size_t>(index)];
}

void ZoneElement::SetMaterialTexture(int index) const {
    // Zoning checks this for all its elements beforehand; the check here covers direct calls.
    if (!material)
        throw Engine::MissingReferenceError("ZoneElement: field 'material': no Material is assigned");
    const auto texture = materialProps.GetTextureByIndex(index);
    const auto color = materialProps.GetColorByIndex(index);
    // Beyond the textures list the material keeps the texture it has.
    if (texture && materialProps.textureChangeIsActive) material->SetTexture(textureId, texture);
    if (materialProps.colorChangeIsActive) material->SetColor(colorId, color);
}

// Returns the highest index found in a texture or colour list, or 0 when the lists are empty. For
// texture counts 3, 2 and 5, t becomes 2, stays 2 because 2 < 2 is false, and then becomes 4.
// Switched-off texture or colour changes are counted too.
int Zoning::Max() const {
    int t = 0;
    int c = 0;
    for (const auto& e : elements) {
        const int textures = static_cast<int>(e.materialProps.textures.size());
        const int colors = static_cast<int>(e.materialProps.colors.size());
        if (t < textures) t = textures - 1;
        if (c < colors) c = colors - 1;
    }
    return t > c ? t : c;
}

void Zoning::SetZoningByIndex(int index) {
    const int max = Max();
    // With a highest index of 4, -1 selects zone 0 and 9 selects zone 4.
    const int zone = index < 0 ? 0 : (index > max ? max : index);
    // Checked before any change, so a missing material never leaves a zone half applied.
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (!elements[i].material)
            throw Engine::MissingReferenceError(TypeName() + " '" + Name() + "': field 'elements[" +
                                                std::to_string(i) + "].material': no Material is assigned");
    for (const auto& e : elements) e.SetMaterialTexture(zone);
}

// The selected index is clamped only as it is applied; the field keeps its value, and the other
// two operations do not update it.
void Zoning::Select() {
    SetZoningByIndex(selectedZoningIndex);
}

void Zoning::SelectRandomZoning() {
    // With a highest index of 4 this asks for Range(0, 5). SetZoningByIndex clamps the result
    // again, so even a 5 would apply zone 4.
    SetZoningByIndex(Engine::Random::Range(0, Max() + 1));
}

}  // namespace TarnFramework::Game::Level

#include "engine/reflect/TypeRegistry.h"
#include "engine/render/MaterialAsset.h"
#include "game/levels/Registration.h"

namespace GameAssets::Scripts::Level {

void RegisterZoningTypes(Engine::TypeRegistry& r) {
    using namespace TarnFramework::Game::Level;
    // The material is a reference to a material asset; textures are procedural texture descriptions.
    r.Record<MaterialProps>("TarnFramework.Game.Level.MaterialProps")
        .Field("colorChangeIsActive", &MaterialProps::colorChangeIsActive)
        .Field("textureChangeIsActive", &MaterialProps::textureChangeIsActive)
        .Field("colors", &MaterialProps::colors)
        .Field("textures", &MaterialProps::textures);
    // Registered from the inside out: the properties, then the element that contains them, then
    // the asset that lists the elements.
    r.Record<ZoneElement>("TarnFramework.Game.Level.ZoneElement")
        .Field("material", &ZoneElement::material)
        .Field("textureId", &ZoneElement::textureId)
        .Field("colorId", &ZoneElement::colorId)
        .Field("materialProps", &ZoneElement::materialProps);
    r.Asset<Zoning>("TarnFramework.Game.Level.Zoning")
        .Base<Engine::DataAsset>()
        .Field("elements", &Zoning::elements)
        .Field("selectedZoningIndex", &Zoning::selectedZoningIndex)
        .Operation("Select", &Zoning::Select)
        .Operation("SelectRandomZoning", &Zoning::SelectRandomZoning)
        .Operation("SetZoningByIndex", &Zoning::SetZoningByIndex);
}

}  // namespace GameAssets::Scripts::Level
