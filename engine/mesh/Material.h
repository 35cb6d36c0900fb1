#pragma once
// Material: a shader and named properties (colours, textures, floats). Materials are shared: every
// renderer that holds one draws with its current properties, so changing it changes them all.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Engine {

class Texture;

/// The shading models the renderer offers.
enum class ShaderKind { Lit, Unlit, Metal, Interface };

class Material : public Object {
public:
    explicit Material(std::string name = {}, ShaderKind shader = ShaderKind::Lit);

    ShaderKind Shader() const { return shader_; }
    void SetShader(ShaderKind shader) { shader_ = shader; }

    /// The base colour, property "_Color" (white by default).
    Color MainColor() const { return GetColor("_Color").value_or(Color::White()); }
    void SetMainColor(const Color& c) { SetColor("_Color", c); }

    void SetColor(std::string_view property, const Color& c);
    std::optional<Color> GetColor(std::string_view property) const;
    void SetTexture(std::string_view property, std::shared_ptr<Texture> texture);
    std::shared_ptr<Texture> GetTexture(std::string_view property) const;
    void SetFloat(std::string_view property, float value);
    std::optional<float> GetFloat(std::string_view property) const;
    bool HasProperty(std::string_view property) const;

    const std::map<std::string, Color, std::less<>>& Colors() const { return colors_; }
    const std::map<std::string, std::shared_ptr<Texture>, std::less<>>& Textures() const { return textures_; }

private:
    ShaderKind shader_;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
    std::map<std::string, float, std::less<>> floats_;
};

}  // namespace Engine
