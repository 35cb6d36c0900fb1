#include "engine/core/Preferences.h"

#include <sqlite3.h>

#include <cstdlib>
#include <limits>
#include <utility>

#include "engine/core/Errors.h"

namespace Engine {

// ---------------------------------------------------------------- memory

std::optional<std::int32_t> MemoryPreferencesStore::Find(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}
void MemoryPreferencesStore::Set(std::string_view key, std::int32_t value) {
    values_.insert_or_assign(std::string(key), value);
}
void MemoryPreferencesStore::Delete(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
}
void MemoryPreferencesStore::DeleteAll() { values_.clear(); }

// ---------------------------------------------------------------- sqlite

struct SqlitePreferencesStore::Db {
    sqlite3* handle = nullptr;
    sqlite3_stmt* find = nullptr;
    sqlite3_stmt* set = nullptr;
    sqlite3_stmt* erase = nullptr;
    ~Db() {
        sqlite3_finalize(find);
        sqlite3_finalize(set);
        sqlite3_finalize(erase);
        if (handle) sqlite3_close(handle);
    }
};

namespace {

[[noreturn]] void Fail(const std::filesystem::path& file, std::string_view what, sqlite3* db) {
    std::string msg = "preferences store " + file.string() + ": " + std::string(what);
    if (db) msg += ": " + std::string(sqlite3_errmsg(db));
    throw PreferencesError(msg);
}

void Exec(sqlite3* db, const std::filesystem::path& file, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        const int code = sqlite3_errcode(db);
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
            throw PreferencesError("preferences store " + file.string() +
                                   ": the file is corrupt or not a preferences store (" + msg +
                                   "); it was left untouched");
        throw PreferencesError("preferences store " + file.string() + ": " + msg);
    }
}

sqlite3_stmt* Prepare(sqlite3* db, const std::filesystem::path& file, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        Fail(file, "cannot prepare a statement", db);
    return stmt;
}

// Binds the key as a parameter; keys are data, never part of the SQL text.
void BindKey(sqlite3_stmt* stmt, std::string_view key) {
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

}  // namespace

SqlitePreferencesStore::SqlitePreferencesStore(const std::filesystem::path& file)
    : db_(std::make_unique<Db>()), file_(file) {
    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec)
            throw PreferencesError("preferences store " + file.string() + ": cannot create the directory " +
                                   file.parent_path().string() + ": " + ec.message());
    }
    if (sqlite3_open_v2(file.c_str(), &db_->handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        Fail(file, "cannot open", db_->handle);
    sqlite3_busy_timeout(db_->handle, 5000);
    // Reading the schema first makes a file that is not a database fail here, before anything is written.
    Exec(db_->handle, file, "PRAGMA schema_version;");
    sqlite3_stmt* check = Prepare(db_->handle, file, "PRAGMA quick_check;");
    const int rc = sqlite3_step(check);
    std::string verdict = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(check, 0)) : "";
    sqlite3_finalize(check);
    if (rc != SQLITE_ROW || verdict != "ok")
        throw PreferencesError("preferences store " + file.string() + ": the file is corrupt (" +
                               (verdict.empty() ? std::string(sqlite3_errmsg(db_->handle)) : verdict) +
                               "); it was left untouched");
    Exec(db_->handle, file, "PRAGMA journal_mode=WAL;");
    // FULL: a committed set survives a crash of the process and of the machine.
    Exec(db_->handle, file, "PRAGMA synchronous=FULL;");
    Exec(db_->handle, file,
         "CREATE TABLE IF NOT EXISTS preferences (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);");
    db_->find = Prepare(db_->handle, file, "SELECT value FROM preferences WHERE key = ?1;");
    db_->set = Prepare(db_->handle, file,
                       "INSERT INTO preferences (key, value) VALUES (?1, ?2) "
                       "ON CONFLICT(key) DO UPDATE SET value = excluded.value;");
    db_->erase = Prepare(db_->handle, file, "DELETE FROM preferences WHERE key = ?1;");
}

SqlitePreferencesStore::~SqlitePreferencesStore() = default;

std::optional<std::int32_t> SqlitePreferencesStore::Find(std::string_view key) {
    sqlite3_stmt* s = db_->find;
    sqlite3_reset(s);
    BindKey(s, key);
    const int rc = sqlite3_step(s);
    std::optional<std::int32_t> result;
    if (rc == SQLITE_ROW) {
        const sqlite3_int64 v = sqlite3_column_int64(s, 0);
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
            sqlite3_reset(s);
            Fail(file_, "value of '" + std::string(key) + "' is outside the 32-bit range", nullptr);
        }
        result = static_cast<std::int32_t>(v);
    } else if (rc != SQLITE_DONE) {
        sqlite3_reset(s);
        Fail(file_, "cannot read '" + std::string(key) + "'", db_->handle);
    }
    sqlite3_reset(s);
    return result;
}

void SqlitePreferencesStore::Set(std::string_view key, std::int32_t value) {
    sqlite3_stmt* s = db_->set;
    sqlite3_reset(s);
    BindKey(s, key);
    sqlite3_bind_int64(s, 2, value);
    // Outside an explicit transaction, each statement commits on its own.
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) Fail(file_, "cannot write '" + std::string(key) + "'", db_->handle);
}

void SqlitePreferencesStore::Delete(std::string_view key) {
    sqlite3_stmt* s = db_->erase;
    sqlite3_reset(s);
    BindKey(s, key);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) Fail(file_, "cannot delete '" + std::string(key) + "'", db_->handle);
}

void SqlitePreferencesStore::DeleteAll() { Exec(db_->handle, file_, "DELETE FROM preferences;"); }

std::filesystem::path SqlitePreferencesStore::DefaultDirectory() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "slicefall";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "slicefall";
    return std::filesystem::current_path() / ".slicefall";
}

std::filesystem::path SqlitePreferencesStore::FileIn(const std::filesystem::path& dataDirectory) {
    return dataDirectory / "preferences.sqlite3";
}

// ---------------------------------------------------------------- facade

namespace {
std::shared_ptr<PreferencesStore>& Current() {
    static std::shared_ptr<PreferencesStore> store = std::make_shared<MemoryPreferencesStore>();
    return store;
}
}  // namespace

std::int32_t Preferences::GetInt(std::string_view key, std::int32_t defaultValue) {
    return Store().Find(key).value_or(defaultValue);
}
void Preferences::SetInt(std::string_view key, std::int32_t value) { Store().Set(key, value); }
void Preferences::DeleteKey(std::string_view key) { Store().Delete(key); }
bool Preferences::HasKey(std::string_view key) { return Store().Find(key).has_value(); }
void Preferences::DeleteAll() { Store().DeleteAll(); }

std::shared_ptr<PreferencesStore> Preferences::UseStore(std::shared_ptr<PreferencesStore> store) {
    if (!store) store = std::make_shared<MemoryPreferencesStore>();
    return std::exchange(Current(), std::move(store));
}
PreferencesStore& Preferences::Store() { return *Current(); }

}  // namespace Engine
