#pragma once
// A content tree in a fresh temporary directory, removed with the object; tests write the files they need.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace TestSupport {

class ContentDir {
public:
    ContentDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "slicefall-content-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
    }
    ~ContentDir() { std::filesystem::remove_all(root_); }
    ContentDir(const ContentDir&) = delete;
    ContentDir& operator=(const ContentDir&) = delete;

    /// Writes `text` to `relative` under the root, making its folders.
    void Write(const std::string& relative, const std::string& text) const {
        const std::filesystem::path file = root_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path root_;
};

}  // namespace TestSupport
