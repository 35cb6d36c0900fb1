#pragma once
// Writes RGBA pixels (first row at the top) as a PNG file.
#include <string>

#include "engine/render/TextRasterizer.h"

namespace Slicefall {

/// Throws std::runtime_error naming the file when it cannot be written.
void WritePng(const std::string& path, const Engine::Bitmap& image);

}  // namespace Slicefall
