#pragma once
// Preferences: the persistent store of signed 32-bit integers keyed by strings.
// Every set is written at once. Each runtime has its current store, an in-memory one of its own by
// default; outside any runtime the process has one.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/BackgroundSync.h"

namespace Engine {

class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;
    virtual std::optional<std::int32_t> Find(std::string_view key) = 0;
    virtual void Set(std::string_view key, std::int32_t value) = 0;
    virtual void Delete(std::string_view key) = 0;
    virtual void DeleteAll() = 0;
    /// Makes the writes so far permanent, for stores that keep them back; failures show in Problem().
    virtual void Flush() {}
    /// Waits until the writes made permanent so far are safe from a power cut too, for stores that
    /// make them so in the background.
    virtual void WaitUntilDurable() {}
    /// Why the latest writes could not be made permanent; empty while all is well.
    virtual std::string Problem() const { return {}; }
};

/// Keeps values in memory only; for tests and headless runs that must not touch the disk.
class MemoryPreferencesStore final : public PreferencesStore {
public:
    std::optional<std::int32_t> Find(std::string_view key) override;
    void Set(std::string_view key, std::int32_t value) override;
    void Delete(std::string_view key) override;
    void DeleteAll() override;

private:
    std::map<std::string, std::int32_t, std::less<>> values_;
};

/// An SQLite file in WAL mode, marked as ours by its application id; each set is its own committed
/// transaction; keys are bound parameters only. A lock held elsewhere is waited for a few
/// milliseconds at most, then the write is refused with PreferencesError and the old value kept.
/// A commit is safe from a killed process once it returns. It is safe from a power cut at once too
/// (Durability::EachCommit: the commit waits for the disk), or a moment later, once a worker thread
/// has synced the journal after it (Durability::InBackground: the commit never waits for the disk).
/// Opening a file that is damaged, or a database of another program, throws
/// PreferencesUnreadableError naming it and leaves it untouched; so does a file that is a link.
/// A stored value that is not an integer is reported and read as absent.
class SqlitePreferencesStore final : public PreferencesStore {
public:
    /// One change of a batch: a value to set, or none to delete the key.
    struct Change {
        std::string key;
        std::optional<std::int32_t> value;
    };
    /// The application id that marks a file as a preferences store ("SLCF").
    static constexpr std::int32_t kApplicationId = 0x534c4346;
    /// Longest wait for a lock held by another connection.
    static constexpr int kBusyTimeoutMs = 10;
    enum class Durability { EachCommit, InBackground };

    explicit SqlitePreferencesStore(const std::filesystem::path& file, Durability durability = Durability::EachCommit,
                                    BackgroundSync::SyncFunction sync = {});
    ~SqlitePreferencesStore() override;
    SqlitePreferencesStore(const SqlitePreferencesStore&) = delete;
    SqlitePreferencesStore& operator=(const SqlitePreferencesStore&) = delete;

    std::optional<std::int32_t> Find(std::string_view key) override;
    void Set(std::string_view key, std::int32_t value) override;
    void Delete(std::string_view key) override;
    void DeleteAll() override;
    /// Applies the changes in order in one transaction: all of them, or (with PreferencesError) none.
    void Apply(const std::vector<Change>& changes);
    const std::filesystem::path& File() const { return file_; }
    void WaitUntilDurable() override;
    /// Why the latest background sync failed; empty while all is well (and with EachCommit).
    std::string Problem() const override;
    /// The background syncs run so far (none with EachCommit).
    std::uint64_t SyncCount() const;

    /// The directory progress lives in: $XDG_DATA_HOME/slicefall, else ~/.local/share/slicefall.
    static std::filesystem::path DefaultDirectory();
    /// The store file inside a data directory.
    static std::filesystem::path FileIn(const std::filesystem::path& dataDirectory);

private:
    void Committed();

    struct Db;
    std::unique_ptr<Db> db_;
    std::filesystem::path file_;
    std::unique_ptr<BackgroundSync> sync_;
};

/// The store the game plays on: the writes of one frame are kept in order and made permanent together
/// at Flush (the end of the frame), so the game's code never waits on the disk, and writes made
/// together (a win's coins and its level) land together or not at all. A refused flush keeps every
/// write, in order, for the next one, and its reason is the Problem.
/// The store is the file's only writer while the game runs (the data folder is locked), so what it
/// read or committed is remembered: reads after the first never reach the file, and a flush commits
/// only the keys whose outcome differs from the file; a flush that changes nothing commits nothing.
class FramePreferencesStore final : public PreferencesStore {
public:
    explicit FramePreferencesStore(std::shared_ptr<SqlitePreferencesStore> disk);
    ~FramePreferencesStore() override;
    FramePreferencesStore(const FramePreferencesStore&) = delete;
    FramePreferencesStore& operator=(const FramePreferencesStore&) = delete;

    std::optional<std::int32_t> Find(std::string_view key) override;
    void Set(std::string_view key, std::int32_t value) override;
    void Delete(std::string_view key) override;
    void DeleteAll() override;
    void Flush() override;
    void WaitUntilDurable() override { disk_->WaitUntilDurable(); }
    /// A refused flush's reason first, else the disk's.
    std::string Problem() const override { return problem_.empty() ? disk_->Problem() : problem_; }
    /// Writes not yet permanent.
    std::size_t PendingCount() const { return pending_.size(); }
    /// Transactions committed to the file so far.
    std::uint64_t CommitCount() const { return commits_; }

private:
    using Values = std::map<std::string, std::optional<std::int32_t>, std::less<>>;
    std::shared_ptr<SqlitePreferencesStore> disk_;
    std::vector<SqlitePreferencesStore::Change> pending_;
    Values latest_;  // the pending writes' outcome
    Values onDisk_;  // what the file holds, for the keys read or committed so far
    std::uint64_t commits_ = 0;
    std::string problem_;
};

/// The facade the game uses: it reaches the current runtime's store (RuntimeContext::preferences).
class Preferences {
public:
    static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
    static void SetInt(std::string_view key, std::int32_t value);
    static void DeleteKey(std::string_view key);
    static bool HasKey(std::string_view key);
    static void DeleteAll();

    /// Replaces the current runtime's store (outside any runtime, the process's); returns the previous one.
    static std::shared_ptr<PreferencesStore> UseStore(std::shared_ptr<PreferencesStore> store);
    static PreferencesStore& Store();
};

}  // namespace Engine
