/*
 * Holds a texture's pixels and a material's named properties. A texture given a source starts
 * without pixels; MakePixels runs the source to fill them, and ReleasePixels frees them and puts
 * the source back for another run. A material keeps colours, textures and floats in separate maps,
 * so one name can have a value in each.
 */
#include "engine/mesh/Material.h"

#include "engine/mesh/Texture.h"

namespace Engine {

namespace {

// RGBA bytes of a width x height image; a negative size counts as empty.
std::size_t ByteCount(int width, int height) {
    // Widened before multiplying, so a large image does not overflow int; 2 x 3 gives 24.
    return static_cast<std::size_t>(width > 0 ? width : 0) * static_cast<std::size_t>(height > 0 ? height : 0) * 4;
}

}  // namespace

Texture::Texture(std::string name, int width, int height)
    : Object(std::move(name)), width_(width), height_(height), pixels_(ByteCount(width, height), 255) {}

Texture::Texture(std::string name, int width, int height, PixelSource source)
    : Object(std::move(name)), width_(width), height_(height), source_(std::move(source)) {}

void Texture::MakePixels() const {
    // Moved out first so a source that throws is not run again on a half-filled buffer.
    PixelSource source = std::move(source_);
    source_ = nullptr;
    pixels_.assign(ByteCount(width_, height_), 255);
    source(pixels_);
    // Kept only once the source has succeeded; after a throw, ReleasePixels has nothing to rebuild
    // from and leaves the buffer alone.
    remake_ = std::move(source);
}

void Texture::ReleasePixels() {
    if (!remake_) return;
    // Swapping with a temporary gives the memory back, where clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(pixels_);
    source_ = std::move(remake_);
    remake_ = nullptr;
}

Material::Material(std::string name, ShaderKind shader) : Object(std::move(name)), shader_(shader) {}

void Material::SetColor(std::string_view property, const Color& c) { colors_.insert_or_assign(std::string(property), c); }

std::optional<Color> Material::GetColor(std::string_view property) const {
    auto it = colors_.find(property);
    if (it == colors_.end()) return std::nullopt;
    return it->second;
}

void Material::SetTexture(std::string_view property, std::shared_ptr<Texture> texture) {
    textures_.insert_or_assign(std::string(property), std::move(texture));
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? nullptr : it->second;
}

void Material::SetFloat(std::string_view property, float value) { floats_.insert_or_assign(std::string(property), value); }

std::optional<float> Material::GetFloat(std::string_view property) const {
    auto it = floats_.find(property);
    if (it == floats_.end()) return std::nullopt;
    return it->second;
}

// A texture set to null still counts here, though GetTexture returns null for it as for an absent
// name.
bool Material::HasProperty(std::string_view property) const {
    return colors_.contains(property) || textures_.contains(property) || floats_.contains(property);
}

}  // namespace Engine
