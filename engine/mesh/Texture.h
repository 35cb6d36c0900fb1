#pragma once
// Texture: an RGBA8 image kept on the CPU; a renderer uploads it and re-uploads when its version grows.
// A texture may be given a pixel source instead of pixels: the image is then made on the first read,
// so a run that never draws (headless) never pays for it. Like the rest of a texture, that first read
// belongs to one thread at a time.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace Engine {

class Texture : public Object {
public:
    /// Fills the pixels of a texture of the given size, row-major RGBA, into an already sized buffer.
    using PixelSource = std::function<void(std::vector<std::uint8_t>& pixels)>;

    /// An opaque white image.
    Texture(std::string name, int width, int height);
    /// An image made by `source` when its pixels are first read.
    Texture(std::string name, int width, int height, PixelSource source);

    int Width() const { return width_; }
    int Height() const { return height_; }
    /// Row-major RGBA, 4 bytes a pixel, first row at the bottom (the GL convention).
    const std::vector<std::uint8_t>& Pixels() const {
        if (source_) MakePixels();
        return pixels_;
    }
    /// The pixels for writing; raises the version so renderers upload again.
    std::vector<std::uint8_t>& MutablePixels() {
        if (source_) MakePixels();
        remake_ = nullptr;  // the source no longer gives this image
        ++version_;
        return pixels_;
    }
    std::uint64_t Version() const { return version_; }
    /// True while the pixels of a texture given a source have not been made yet (or again).
    bool PixelsPending() const { return static_cast<bool>(source_); }
    /// Frees the pixels when its source can make the same image again on the next read (a renderer
    /// that has uploaded them needs no copy); pixels written through MutablePixels are kept.
    void ReleasePixels();

private:
    void MakePixels() const;

    int width_, height_;
    // Filled on the first read when a source is pending (the source is dropped once it has run).
    mutable std::vector<std::uint8_t> pixels_;
    mutable PixelSource source_;
    // The source that made the pixels, kept while they are its image.
    mutable PixelSource remake_;
    std::uint64_t version_ = 1;
};

}  // namespace Engine
