#pragma once
// BackgroundSync: makes what was written to a file durable (fdatasync) on a worker thread, so the
// writer never waits on the disk. Each Request() asks for everything written before it; one sync
// answers every request made before it started, so a burst of writes costs one or two syncs.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace Engine {

class BackgroundSync {
public:
    /// How a descriptor is synced: 0, or -1 with errno set (fdatasync; tests give a failing one).
    using SyncFunction = std::function<int(int)>;

    /// Opens `file` (a regular file, never through a link) for syncing; throws PreferencesError naming
    /// it when it cannot be.
    explicit BackgroundSync(const std::filesystem::path& file, SyncFunction sync = {});
    /// Finishes the sync asked for last, then stops.
    ~BackgroundSync();
    BackgroundSync(const BackgroundSync&) = delete;
    BackgroundSync& operator=(const BackgroundSync&) = delete;

    /// What has been written to the file so far is to be made durable.
    void Request();
    /// Waits until every request so far has been answered.
    void Wait();
    /// Every request so far has been answered.
    bool Settled() const;
    /// Why the latest sync failed; empty once a later one succeeded (or none failed).
    std::string Problem() const;
    /// Syncs run so far.
    std::uint64_t SyncCount() const;

private:
    void Run();

    std::filesystem::path file_;
    SyncFunction sync_;
    int fd_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t requested_ = 0, answered_ = 0, syncs_ = 0;
    bool stopping_ = false;
    std::string problem_;
    std::thread worker_;  // last: it starts once everything above is set
};

}  // namespace Engine
