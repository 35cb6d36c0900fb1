#include "app/Screenshot.h"

#include <stb_image_write.h>

#include <stdexcept>

namespace Slicefall {

void WritePng(const std::string& path, const Engine::Bitmap& image) {
    if (image.width <= 0 || image.height <= 0) throw std::runtime_error(path + ": screenshot: the image is empty");
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4))
        throw std::runtime_error(path + ": screenshot: cannot write the file");
}

}  // namespace Slicefall
