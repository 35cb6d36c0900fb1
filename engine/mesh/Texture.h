#pragma once
// Texture: an RGBA8 image kept on the CPU; a renderer uploads it and re-uploads when its version grows.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace Engine {

class Texture : public Object {
public:
    Texture(std::string name, int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    /// Row-major RGBA, 4 bytes a pixel, first row at the bottom (the GL convention).
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
    std::vector<std::uint8_t>& MutablePixels() {
        ++version_;
        return pixels_;
    }
    std::uint64_t Version() const { return version_; }

private:
    int width_, height_;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t version_ = 1;
};

}  // namespace Engine
