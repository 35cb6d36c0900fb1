#pragma once
// DataFiles: the program's own files in its data folder (never content), written so that a planted
// link or a second writer can neither redirect nor tear them.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace Engine {

/// Whether `file` is itself a symbolic link (a dangling one too).
bool IsLink(const std::filesystem::path& file);

/// Replaces `file` with `text` through a fresh temporary file beside it (created exclusively, never
/// through a link, under a unique name) and a rename, so a crash leaves the old or the new contents.
/// A `file` that is a link is refused. Returns the reason on failure, nothing on success.
std::optional<std::string> WriteFileAtomically(const std::filesystem::path& file, const std::string& text);

/// Appends `text` to `file` (created when absent), never through a link and only to a regular file.
/// Returns the reason on failure, nothing on success.
std::optional<std::string> AppendToFile(const std::filesystem::path& file, const std::string& text);

/// What reading a data file gave.
struct DataFileRead {
    enum class Status { Read, Absent, Refused } status = Status::Absent;
    std::string text;
    /// Bytes at the start that were left unread because the file was over the bound.
    std::size_t skipped = 0;
    /// Why it was refused.
    std::string reason;
};

/// Reads a regular file (never a link, FIFO or device), at most `maxBytes` of it: a longer file gives
/// its last `maxBytes`.
DataFileRead ReadDataFile(const std::filesystem::path& file, std::size_t maxBytes);

}  // namespace Engine
