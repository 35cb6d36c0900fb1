#pragma once
// Preferences: the persistent store of signed 32-bit integers keyed by strings.
// Every set is written at once. The process has one current store; an in-memory one by default.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;
    virtual std::optional<std::int32_t> Find(std::string_view key) = 0;
    virtual void Set(std::string_view key, std::int32_t value) = 0;
    virtual void Delete(std::string_view key) = 0;
    virtual void DeleteAll() = 0;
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

/// An SQLite file in WAL mode; each set is its own committed transaction; keys are bound
/// parameters only. Opening a file that is not a sound store throws PreferencesError naming it.
class SqlitePreferencesStore final : public PreferencesStore {
public:
    explicit SqlitePreferencesStore(const std::filesystem::path& file);
    ~SqlitePreferencesStore() override;
    SqlitePreferencesStore(const SqlitePreferencesStore&) = delete;
    SqlitePreferencesStore& operator=(const SqlitePreferencesStore&) = delete;

    std::optional<std::int32_t> Find(std::string_view key) override;
    void Set(std::string_view key, std::int32_t value) override;
    void Delete(std::string_view key) override;
    void DeleteAll() override;
    const std::filesystem::path& File() const { return file_; }

    /// The directory progress lives in: $XDG_DATA_HOME/slicefall, else ~/.local/share/slicefall.
    static std::filesystem::path DefaultDirectory();
    /// The store file inside a data directory.
    static std::filesystem::path FileIn(const std::filesystem::path& dataDirectory);

private:
    struct Db;
    std::unique_ptr<Db> db_;
    std::filesystem::path file_;
};

/// The process-wide facade the game uses.
class Preferences {
public:
    static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
    static void SetInt(std::string_view key, std::int32_t value);
    static void DeleteKey(std::string_view key);
    static bool HasKey(std::string_view key);
    static void DeleteAll();

    /// Replaces the current store; returns the previous one.
    static std::shared_ptr<PreferencesStore> UseStore(std::shared_ptr<PreferencesStore> store);
    static PreferencesStore& Store();
};

}  // namespace Engine
