#include "app/Screenshot.h"

#include <stb_image_write.h>

#include <filesystem>
#include <stdexcept>

#include "engine/core/DataFiles.h"

namespace Slicefall {

void WritePng(const std::string& path, const Engine::Bitmap& image) {
    if (image.width <= 0 || image.height <= 0) throw std::runtime_error(path + ": screenshot: the image is empty");
    std::string png;
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &png, image.width, image.height, 4, image.pixels.data(), image.width * 4))
        throw std::runtime_error(path + ": screenshot: cannot encode the image");
    // A device or a FIFO is written as it is; a file goes through a temporary one, so a failed write
    // leaves no cut PNG behind.
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    const bool special = std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
                         !std::filesystem::is_symlink(status);
    const auto failed = special ? Engine::WriteToSpecialFile(path, png) : Engine::WriteFileAtomically(path, png);
    if (failed) throw std::runtime_error(path + ": screenshot: " + *failed);
}

}  // namespace Slicefall
