#include "engine/core/Preferences.h"

#include <sqlite3.h>

#include <cstdlib>
#include <limits>
#include <utility>

#include "engine/core/DataFiles.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/RuntimeContext.h"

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
            throw PreferencesUnreadableError("preferences store " + file.string() +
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

std::int64_t QueryInt(sqlite3* db, const std::filesystem::path& file, const char* sql) {
    sqlite3_stmt* stmt = Prepare(db, file, sql);
    const int rc = sqlite3_step(stmt);
    const std::int64_t value = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW) Fail(file, "cannot read the header", db);
    return value;
}

// A file is ours when it carries our application id. An empty database is new and is claimed; so is
// a store written before the id existed (our table and nothing else). Anything else belongs to
// another program and is left exactly as it was.
void ClaimOrRefuse(sqlite3* db, const std::filesystem::path& file) {
    const std::int64_t id = QueryInt(db, file, "PRAGMA application_id;");
    if (id == SqlitePreferencesStore::kApplicationId) return;
    const std::int64_t objects = QueryInt(db, file, "SELECT count(*) FROM sqlite_schema;");
    const std::int64_t ours = QueryInt(
        db, file,
        "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'preferences' AND "
        "(SELECT group_concat(name, ',') FROM pragma_table_info('preferences')) = 'key,value';");
    // The table's primary key brings its own index.
    const bool legacy = ours == 1 && objects == 2;
    if (id != 0 || !(objects == 0 || legacy))
        throw PreferencesUnreadableError("preferences store " + file.string() +
                                         ": the file is a database of another program, not a preferences store; "
                                         "it was left untouched");
    Exec(db, file, ("PRAGMA application_id=" + std::to_string(SqlitePreferencesStore::kApplicationId) + ";").c_str());
}

// Runs a prepared write; a refusal (a lock held elsewhere past the short wait, a full disk, a
// read-only file) throws, and the statement's transaction leaves the old value in place.
void StepWrite(sqlite3* db, sqlite3_stmt* s, const std::filesystem::path& file, std::string_view what) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) Fail(file, what, db);
}

// Binds the key as a parameter; keys are data, never part of the SQL text.
void BindKey(sqlite3_stmt* stmt, std::string_view key) {
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

}  // namespace

SqlitePreferencesStore::SqlitePreferencesStore(const std::filesystem::path& file, Durability durability,
                                               BackgroundSync::SyncFunction sync)
    : db_(std::make_unique<Db>()), file_(file) {
    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec)
            throw PreferencesError("preferences store " + file.string() + ": cannot create the directory " +
                                   file.parent_path().string() + ": " + ec.message());
    }
    if (IsLink(file))
        throw PreferencesUnreadableError("preferences store " + file.string() +
                                         ": is a symbolic link; refused, it was left untouched");
    if (sqlite3_open_v2(file.c_str(), &db_->handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK)
        Fail(file, "cannot open", db_->handle);
    sqlite3_busy_timeout(db_->handle, kBusyTimeoutMs);
    // Reading the schema first makes a file that is not a database fail here, before anything is written.
    Exec(db_->handle, file, "PRAGMA schema_version;");
    sqlite3_stmt* check = Prepare(db_->handle, file, "PRAGMA quick_check;");
    const int rc = sqlite3_step(check);
    std::string verdict = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(check, 0)) : "";
    sqlite3_finalize(check);
    if (rc != SQLITE_ROW || verdict != "ok")
        throw PreferencesUnreadableError("preferences store " + file.string() + ": the file is corrupt (" +
                                         (verdict.empty() ? std::string(sqlite3_errmsg(db_->handle)) : verdict) +
                                         "); it was left untouched");
    ClaimOrRefuse(db_->handle, file);
    Exec(db_->handle, file, "PRAGMA journal_mode=WAL;");
    // FULL: a commit waits until it is on the disk. NORMAL: a commit is in the journal (so safe from a
    // killed process) when it returns, and the worker's sync of the journal makes it safe from a power
    // cut; SQLite still syncs the journal itself before copying it into the database.
    const bool inBackground = durability == Durability::InBackground;
    Exec(db_->handle, file, inBackground ? "PRAGMA synchronous=NORMAL;" : "PRAGMA synchronous=FULL;");
    Exec(db_->handle, file,
         "CREATE TABLE IF NOT EXISTS preferences (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);");
    // SQLite keeps the journal open, and in place, for as long as the connection lives.
    if (inBackground) sync_ = std::make_unique<BackgroundSync>(file.string() + "-wal", std::move(sync));
    db_->find = Prepare(db_->handle, file, "SELECT value FROM preferences WHERE key = ?1;");
    db_->set = Prepare(db_->handle, file,
                       "INSERT INTO preferences (key, value) VALUES (?1, ?2) "
                       "ON CONFLICT(key) DO UPDATE SET value = excluded.value;");
    db_->erase = Prepare(db_->handle, file, "DELETE FROM preferences WHERE key = ?1;");
}

// The sync is stopped (after finishing what was asked) before the connection closes the journal.
SqlitePreferencesStore::~SqlitePreferencesStore() { sync_.reset(); }

void SqlitePreferencesStore::Committed() {
    if (sync_) sync_->Request();
}

void SqlitePreferencesStore::WaitUntilDurable() {
    if (sync_) sync_->Wait();
}

std::string SqlitePreferencesStore::Problem() const { return sync_ ? sync_->Problem() : std::string(); }

std::uint64_t SqlitePreferencesStore::SyncCount() const { return sync_ ? sync_->SyncCount() : 0; }

std::optional<std::int32_t> SqlitePreferencesStore::Find(std::string_view key) {
    sqlite3_stmt* s = db_->find;
    sqlite3_reset(s);
    BindKey(s, key);
    const int rc = sqlite3_step(s);
    std::optional<std::int32_t> result;
    if (rc == SQLITE_ROW && sqlite3_column_type(s, 0) != SQLITE_INTEGER) {
        // Written by someone else: reported, and treated as absent so the caller's default applies.
        static constexpr const char* kTypeNames[] = {"", "an integer", "a real number", "text", "a blob", "null"};
        const int type = sqlite3_column_type(s, 0);
        sqlite3_reset(s);
        Log::Warning("preferences store " + file_.string() + ": '" + std::string(key) + "' holds " +
                     kTypeNames[type >= 1 && type <= 5 ? type : 0] + ", not an integer; it is treated as absent");
        return std::nullopt;
    }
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
    // Outside an explicit transaction (Apply's), each statement commits on its own.
    StepWrite(db_->handle, s, file_, "cannot write '" + std::string(key) + "'");
    if (sqlite3_get_autocommit(db_->handle)) Committed();
}

void SqlitePreferencesStore::Delete(std::string_view key) {
    sqlite3_stmt* s = db_->erase;
    sqlite3_reset(s);
    BindKey(s, key);
    StepWrite(db_->handle, s, file_, "cannot delete '" + std::string(key) + "'");
    if (sqlite3_get_autocommit(db_->handle)) Committed();
}

void SqlitePreferencesStore::DeleteAll() {
    Exec(db_->handle, file_, "DELETE FROM preferences;");
    Committed();
}

void SqlitePreferencesStore::Apply(const std::vector<Change>& changes) {
    if (changes.empty()) return;
    // IMMEDIATE takes the write lock up front, so a busy database refuses before anything is done.
    Exec(db_->handle, file_, "BEGIN IMMEDIATE;");
    try {
        for (const Change& change : changes) {
            if (change.value) Set(change.key, *change.value);
            else Delete(change.key);
        }
        Exec(db_->handle, file_, "COMMIT;");
        Committed();
    } catch (const PreferencesError&) {
        sqlite3_exec(db_->handle, "ROLLBACK;", nullptr, nullptr, nullptr);
        throw;
    }
}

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

// ---------------------------------------------------------------- kept for the frame's end

FramePreferencesStore::FramePreferencesStore(std::shared_ptr<SqlitePreferencesStore> disk) : disk_(std::move(disk)) {
    if (!disk_) throw PreferencesError("FramePreferencesStore: no store given");
}

FramePreferencesStore::~FramePreferencesStore() {
    Flush();
    if (!problem_.empty()) Log::Error("progress could not be saved: " + problem_);
}

std::optional<std::int32_t> FramePreferencesStore::Find(std::string_view key) {
    if (const auto it = latest_.find(key); it != latest_.end()) return it->second;
    if (const auto it = onDisk_.find(key); it != onDisk_.end()) return it->second;
    std::optional<std::int32_t> value = disk_->Find(key);
    onDisk_.emplace(std::string(key), value);
    return value;
}

void FramePreferencesStore::Set(std::string_view key, std::int32_t value) {
    pending_.push_back({std::string(key), value});
    latest_.insert_or_assign(std::string(key), value);
}

void FramePreferencesStore::Delete(std::string_view key) {
    pending_.push_back({std::string(key), std::nullopt});
    latest_.insert_or_assign(std::string(key), std::nullopt);
}

void FramePreferencesStore::DeleteAll() {
    // Everything goes, the writes still waiting too.
    pending_.clear();
    latest_.clear();
    onDisk_.clear();
    disk_->DeleteAll();
}

void FramePreferencesStore::Flush() {
    if (pending_.empty()) return;
    // One transaction holds the frame's writes whole, so only each key's outcome matters, and only
    // where it is not what the file already holds.
    std::vector<SqlitePreferencesStore::Change> changes;
    for (const auto& [key, value] : latest_) {
        const auto known = onDisk_.find(key);
        if (known == onDisk_.end() || known->second != value) changes.push_back({key, value});
    }
    try {
        disk_->Apply(changes);
    } catch (const PreferencesError& e) {
        problem_ = e.what();
        return;
    }
    if (!changes.empty()) ++commits_;
    for (auto& change : changes) onDisk_.insert_or_assign(std::move(change.key), change.value);
    pending_.clear();
    latest_.clear();
    problem_.clear();
}

// ---------------------------------------------------------------- facade

namespace {
std::shared_ptr<PreferencesStore>& Current() { return CurrentContext().preferences; }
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
