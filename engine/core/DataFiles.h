#pragma once
// DataFiles: the program's own files in its data folder (never content), written so that a planted
// link or a second writer can neither redirect nor tear them.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

/// Whether `file` is itself a symbolic link (a dangling one too).
bool IsLink(const std::filesystem::path& file);

/// Replaces `file` with `text` through a fresh temporary file beside it (created exclusively, never
/// through a link, under a unique name) and a rename, so a crash leaves the old or the new contents.
/// A `file` that is a link is refused. Returns the reason on failure, nothing on success.
std::optional<std::string> WriteFileAtomically(const std::filesystem::path& file, const std::string& text);

/// A file written only at its end (created when absent), never through a link and only a regular
/// file. It stays open between appends, so each append is one write; Close() lets go of it, as
/// needed once the file has been replaced.
class AppendFile {
public:
    explicit AppendFile(std::filesystem::path file) : file_(std::move(file)) {}
    ~AppendFile() { Close(); }
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    /// Returns the reason on failure (and closes the file), nothing on success.
    std::optional<std::string> Append(std::string_view text);
    void Close();
    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
    int fd_ = -1;
};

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

/// Writes `text` to a file that is not a regular one (a device, a FIFO), checking every write.
/// Returns the reason on failure, nothing on success.
std::optional<std::string> WriteToSpecialFile(const std::filesystem::path& file, const std::string& text);

/// An exclusive lock on a data folder, held for as long as the object lives; the system releases it
/// when the process dies, however it dies.
class DirectoryLock {
public:
    /// Takes the lock on `directory` (through the file "lock" in it) without waiting. Throws
    /// EngineError saying another process holds it, or why the lock file cannot be used.
    explicit DirectoryLock(const std::filesystem::path& directory);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    static std::filesystem::path LockFile(const std::filesystem::path& directory) { return directory / "lock"; }

private:
    int fd_ = -1;
};

}  // namespace Engine
