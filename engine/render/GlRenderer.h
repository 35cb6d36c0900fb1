#pragma once
// GlRenderer: draws the loaded scenes with OpenGL 3.3 core (or OpenGL ES 3.0) through libepoxy:
// mesh renderers with their shared materials, lit by the first directional light and seen by the
// main camera, then particle bursts, then the interface (images and labels) on top.
// Needs a current GL context when created and at every frame; it draws into the bound framebuffer
// at the screen's size (engine/render/Screen.h).
#include <memory>
#include <string>

#include "engine/core/Runtime.h"
#include "engine/render/TextRasterizer.h"

namespace Engine {

struct GlRendererDef {
    /// Where DejaVuSans.ttf and DejaVuSans-Bold.ttf live.
    std::string fontDirectory = TextRasterizer::DefaultFontDirectory();
};

class GlRenderer final : public RuntimeModule {
public:
    /// Compiles the shaders; throws EngineError with the driver's log when one fails.
    explicit GlRenderer(GlRendererDef def = {});
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    void Render() override;
    /// The bound framebuffer's pixels at the screen's size, first row at the top; alpha is always 255,
    /// as the screen shows no translucency.
    Bitmap ReadPixels() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Engine
