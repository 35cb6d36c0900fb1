#pragma once
// ContentRoot: the directory all content is read from. Paths written in content are relative, use '/',
// and may never leave the root: "..", absolute paths and symbolic links that lead outside are refused.
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace Engine {

class ContentRoot {
public:
    /// Throws ContentError when the directory does not exist.
    explicit ContentRoot(const std::filesystem::path& directory);

    /// The canonical root directory.
    const std::filesystem::path& Directory() const { return directory_; }
    /// The name used in messages for a file under the root: "content/scenes/Game.json".
    static std::string Display(std::string_view relative);

    enum class Lookup { Found, Missing, Invalid, Escapes };
    /// Finds a file by its relative path; `out` is its canonical path when found.
    Lookup Locate(std::string_view relative, std::filesystem::path& out) const;
    /// Whether a relative path is well formed: no empty, "." or ".." segment, not absolute, no backslash.
    static Lookup Check(std::string_view relative);

    /// Reads and parses a JSON file; ContentError names the file (and line and column for bad JSON).
    void ReadJson(std::string_view relative, nlohmann::json& out) const;

private:
    std::filesystem::path directory_;
};

}  // namespace Engine
