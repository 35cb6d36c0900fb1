/*
 * Reads, writes and locks files through POSIX calls, whose open flags decide how links, pipes and
 * existing names are treated. Where a regular file is required, the check is made with fstat on
 * the open descriptor and not by path, so the file checked is the file used. A local Fd owns a new
 * descriptor until it is handed to a longer-lived object or closed by hand to see the result.
 * Failures come back as text or a status, except that DirectoryLock throws.
 */
#include "engine/core/DataFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "engine/core/Errors.h"

namespace Engine {
namespace {

// Closes the descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    // Leaves -1 behind, so the destructor closes nothing and the caller owns the descriptor.
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

std::string Reason(std::string_view what, int error) { return std::string(what) + ": " + std::strerror(error); }

std::optional<std::string> WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            // Interrupted before anything was written, so the same text is tried again.
            if (errno == EINTR) continue;
            return Reason("cannot write", errno);
        }
        // A write may take only part of the text: if 4 of 10 bytes went out, the next pass writes
        // the remaining 6.
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return std::nullopt;
}

}  // namespace

bool IsLink(const std::filesystem::path& file) {
    struct stat st {};
    // A missing file makes lstat fail and gives false, so a file can be written for the first
    // time.
    return ::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::optional<std::string> WriteFileAtomically(const std::filesystem::path& file, const std::string& text) {
    if (IsLink(file)) return std::string("is a symbolic link; refused");
    // Shared by all calls in the process, so two threads never try the same number at once; the
    // process id in the name keeps processes apart.
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp;
    int fd = -1;
    // Only a name already taken leads to another try. For "save.json" in process 812 with the
    // counter at 5, the names are "save.json.812-5.tmp", then "save.json.812-6.tmp".
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = file;
        temp += "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) return Reason("cannot create " + temp.string(), errno);
    }
    if (fd < 0) return std::string("cannot create a temporary file beside it");
    Fd out(fd);
    // No fsync: these writes happen on the frame loop, and the rename alone already leaves the old or
    // the new contents when the process dies.
    std::optional<std::string> failed = WriteAll(out.Get(), text);
    // Closed by hand because close can report a late write error, which must stop the rename.
    // Release() keeps Fd from closing the same number twice.
    if (!failed && ::close(out.Release()) != 0) failed = Reason("cannot close", errno);
    if (!failed && ::rename(temp.c_str(), file.c_str()) != 0) failed = Reason("cannot rename", errno);
    // The target still has its old contents after any failure, so only the temporary file has to
    // go.
    if (failed) ::unlink(temp.c_str());
    return failed;
}

std::optional<std::string> AppendFile::Append(std::string_view text) {
    if (fd_ < 0) {
        // O_APPEND puts each write at the current end of the file. O_NONBLOCK makes opening a FIFO
        // with no reader fail instead of hanging.
        Fd out(::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
        if (out.Get() < 0) return errno == ELOOP ? std::string("is a symbolic link; refused") : Reason("cannot open", errno);
        struct stat st {};
        if (::fstat(out.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::string("is not a regular file; refused");
        fd_ = out.Release();
    }
    auto failed = WriteAll(fd_, text);
    // The next append then opens the file by its path again. Part of this text may already have
    // been written.
    if (failed) Close();
    return failed;
}

void AppendFile::Close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

DataFileRead ReadDataFile(const std::filesystem::path& file, std::size_t maxBytes) {
    DataFileRead result;
    // Non-blocking open: a FIFO must not hang the start; it is refused below.
    Fd in(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (in.Get() < 0) {
        // A missing file is not a refusal: the result keeps its default status, Absent.
        if (errno == ENOENT) return result;
        result.status = DataFileRead::Status::Refused;
        result.reason = errno == ELOOP ? "is a symbolic link" : Reason("cannot open", errno);
        return result;
    }
    struct stat st {};
    if (::fstat(in.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        result.status = DataFileRead::Status::Refused;
        result.reason = "is not a regular file";
        return result;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    // For a file of 1000 bytes and a bound of 300, skipped is 700 and reading starts at byte 700,
    // which may be in the middle of a line.
    if (size > maxBytes) {
        result.skipped = size - maxBytes;
        if (::lseek(in.Get(), static_cast<off_t>(result.skipped), SEEK_SET) < 0) {
            result.status = DataFileRead::Status::Refused;
            result.reason = Reason("cannot seek", errno);
            return result;
        }
    }
    // Never more than the bound, even if the file grows while it is read.
    result.text.resize(std::min(size, maxBytes));
    std::size_t got = 0;
    while (got < result.text.size()) {
        const ssize_t n = ::read(in.Get(), result.text.data() + got, result.text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    // If the file became shorter after fstat, fewer bytes arrive; without this cut the text would
    // end in zero bytes.
    result.text.resize(got);
    result.status = DataFileRead::Status::Read;
    return result;
}

std::optional<std::string> WriteToSpecialFile(const std::filesystem::path& file, const std::string& text) {
    // Without O_CREAT the file must already exist. Opening a FIFO waits here until it has a
    // reader.
    Fd out(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
    if (out.Get() < 0) return Reason("cannot open", errno);
    if (auto failed = WriteAll(out.Get(), text)) return failed;
    if (::close(out.Release()) != 0) return Reason("cannot close", errno);
    return std::nullopt;
}

DirectoryLock::DirectoryLock(const std::filesystem::path& directory) {
    const std::filesystem::path file = LockFile(directory);
    Fd lock(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (lock.Get() < 0)
        throw EngineError("data directory " + directory.string() + ": " +
                          (errno == ELOOP ? std::string("the lock file is a symbolic link; refused")
                                          : Reason("cannot open the lock file", errno)));
    struct stat st {};
    if (::fstat(lock.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EngineError("data directory " + directory.string() + ": the lock file is not a regular file; refused");
    // LOCK_NB fails at once instead of waiting for the holder. The lock belongs to this one open
    // of the file, so a second DirectoryLock on the same folder is refused even within one
    // process.
    if (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            throw EngineError("data directory " + directory.string() +
                              " is in use by another copy of the game; close that one first, or give this one "
                              "another --data-dir");
        throw EngineError("data directory " + directory.string() + ": " + Reason("cannot lock", errno));
    }
    // Kept only once the lock is held; on each throw above, the local Fd closes the descriptor.
    fd_ = lock.Release();
}

DirectoryLock::~DirectoryLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace Engine
