/*
 * A worker thread turns counted requests into sync calls on one descriptor. Request() raises
 * requested_; Run() copies that number, syncs with the mutex released, then sets answered_ to the
 * copy, and Wait() and Settled() compare the two. The worker and the waiting callers share one
 * condition variable, so each notification goes to all of them.
 */
#include "engine/core/BackgroundSync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/Errors.h"

namespace Engine {

BackgroundSync::BackgroundSync(const std::filesystem::path& file, SyncFunction sync)
    : file_(file), sync_(sync ? std::move(sync) : SyncFunction([](int fd) { return ::fdatasync(fd); })) {
    fd_ = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0)
        throw PreferencesError(file.string() + ": cannot be opened for syncing: " + std::strerror(errno));
    struct stat st {};
    // The destructor does not run when a constructor throws, so the descriptor is closed by hand
    // here.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        throw PreferencesError(file.string() + ": is not a regular file; refused");
    }
    worker_ = std::thread([this] { Run(); });
}

BackgroundSync::~BackgroundSync() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // Joined before the descriptor is closed, since the worker may still be syncing it.
    worker_.join();
    ::close(fd_);
}

void BackgroundSync::Request() {
    {
        std::lock_guard lock(mutex_);
        ++requested_;
    }
    changed_.notify_all();
}

void BackgroundSync::Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return answered_ == requested_; });
}

bool BackgroundSync::Settled() const {
    std::lock_guard lock(mutex_);
    return answered_ == requested_;
}

std::string BackgroundSync::Problem() const {
    std::lock_guard lock(mutex_);
    return problem_;
}

std::uint64_t BackgroundSync::SyncCount() const {
    std::lock_guard lock(mutex_);
    return syncs_;
}

void BackgroundSync::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || answered_ != requested_; });
        if (answered_ == requested_) return;  // stopping, with nothing left to do
        // If requested_ is 3 here and rises to 5 during the sync, answered_ becomes 3 and the loop
        // syncs again for the other two.
        const std::uint64_t target = requested_;
        lock.unlock();
        const int rc = sync_(fd_);
        const std::string failure = rc == 0 ? std::string() : file_.string() + ": cannot be synced to disk: " + std::strerror(errno);
        lock.lock();
        ++syncs_;
        problem_ = failure;
        answered_ = target;
        changed_.notify_all();
    }
}

}  // namespace Engine
