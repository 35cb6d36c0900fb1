/*
 * Drives the preference stores from outside: memory and SQLite stores through one shared routine,
 * the static facade, refused files and values, batched frame writes and background syncing. The
 * file-based tests put a store in a temporary directory, act on it, then inspect the same file by
 * another route, such as a second store, a raw SQLite connection or its bytes. Locks and triggers
 * set by that second connection provoke refusals, and they have to be lifted before a later write
 * is expected to succeed. The frame store tests keep hold of the disk store underneath, so
 * buffered and written values can be compared at any moment.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "engine/core/BackgroundSync.h"
#include "engine/core/Errors.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"

using namespace Engine;
namespace fs = std::filesystem;

namespace {
// A fresh directory per test, removed afterwards.
struct TempDir {
    // Declare a TempDir before the stores and connections that use it: locals are destroyed in
    // reverse order, so the files are closed before the directory goes.
    fs::path path;
    TempDir() {
        // mkdtemp overwrites the six X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/slicefall-prefs-XXXXXX";
        path = mkdtemp(tmpl);
    }
    // Removal is recursive, which also takes nested directories and the side files SQLite puts
    // next to a database.
    ~TempDir() { fs::remove_all(path); }
};

// Holds any store to one contract through the base interface. The store must come in without
// "level" and "currency", and it is emptied again at the end.
void ExerciseStore(PreferencesStore& store) {
    EXPECT_FALSE(store.Find("level").has_value());
    store.Set("level", 3);
    // A second Set on a key replaces the value: after 3 and then -7, Find has to give -7.
    store.Set("level", -7);
    store.Set("currency", 2147483647);
    EXPECT_EQ(store.Find("level"), -7);
    EXPECT_EQ(store.Find("currency"), 2147483647);
    store.Delete("level");
    EXPECT_FALSE(store.Find("level").has_value());
    // Deleting an absent key is a quiet no-op; an exception here would end the test.
    store.Delete("never-there");
    // Keys are data: quotes and SQL in a key are stored as they are.
    const std::string nasty = "tutorial_'); DROP TABLE preferences; --";
    store.Set(nasty, 1);
    EXPECT_EQ(store.Find(nasty), 1);
    // This key surviving shows that the table was not dropped by the text in the key above.
    EXPECT_EQ(store.Find("currency"), 2147483647);
    store.DeleteAll();
    EXPECT_FALSE(store.Find("currency").has_value());
}
}  // namespace

TEST(Preferences, MemoryAndSqliteStoresBehaveAlike) {
    MemoryPreferencesStore memory;
    ExerciseStore(memory);
    TempDir dir;
    SqlitePreferencesStore sqlite(SqlitePreferencesStore::FileIn(dir.path));
    ExerciseStore(sqlite);
}

TEST(Preferences, FacadeReadsDefaultsAndWritesThroughTheCurrentStore) {
    Runtime runtime;  // the store is the runtime's and goes with it
    auto store = std::make_shared<MemoryPreferencesStore>();
    Preferences::UseStore(store);
    // The store is still empty, so both reads return their fallback, 0 and 5. Reading with a
    // fallback must not store it, which is why HasKey is still false afterwards.
    EXPECT_EQ(Preferences::GetInt("sound-enabled", 0), 0);
    EXPECT_EQ(Preferences::GetInt("chapter", 5), 5);
    EXPECT_FALSE(Preferences::HasKey("chapter"));
    Preferences::SetInt("chapter", 2);
    // Reads through the pointer kept by the test, bypassing the facade, to show that SetInt
    // reached this store and not some cache in front of it.
    EXPECT_EQ(store->Find("chapter"), 2);
    EXPECT_EQ(Preferences::GetInt("chapter", 5), 2);
    Preferences::DeleteKey("chapter");
    EXPECT_FALSE(Preferences::HasKey("chapter"));
}

TEST(Preferences, ValuesWrittenInOneProcessAreReadInTheNext) {
    TempDir dir;
    // Neither "nested" nor "slicefall" exists yet, so the test also needs the missing parent
    // directories to be created on the way to opening the file.
    const fs::path file = SqlitePreferencesStore::FileIn(dir.path / "nested" / "slicefall");
    // Forks before this test opens any SQLite connection, because a connection must not be carried
    // across a fork. Parent and child each open their own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The writer process exits without any orderly shutdown of the store.
        try {
            SqlitePreferencesStore store(file);
            store.Set("level", 4);
            store.Set("virtualLevel", 17);
            store.Set("currency", -12);
        } catch (...) {
            // A test failure recorded in the child would be lost with it, so an exception travels
            // to the parent as a nonzero exit code.
            _exit(3);
        }
        // _exit skips atexit handlers and the flushing of inherited stdio buffers, and it keeps
        // the child from running on through the rest of the test program.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code only means something after a normal exit, so a child killed by a signal has to
    // fail here first.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    SqlitePreferencesStore reader(file);
    EXPECT_EQ(reader.Find("level"), 4);
    EXPECT_EQ(reader.Find("virtualLevel"), 17);
    EXPECT_EQ(reader.Find("currency"), -12);
}

TEST(Preferences, ACorruptFileIsReportedAndLeftUntouched) {
    TempDir dir;
    const fs::path file = dir.path / "preferences.sqlite3";
    const std::string garbage(4096, 'x');
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the store opens it.
    std::ofstream(file) << garbage;
    try {
        SqlitePreferencesStore store(file);
        // FAIL returns from the test, so the byte comparison below is reached only after the store
        // has refused the file.
        FAIL() << "a corrupt store must not open";
    } catch (const PreferencesError& e) {
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("corrupt"), std::string::npos) << e.what();
    }
    std::ifstream in(file);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, garbage);
}

TEST(Preferences, AnUnopenablePlaceIsAClearErrorNamingThePath) {
    TempDir dir;
    // A regular file in the middle of the path blocks the directories below it even for root, whom
    // permission bits would not stop.
    const fs::path blocker = dir.path / "file";
    std::ofstream(blocker) << "not a directory";
    const fs::path file = blocker / "slicefall" / "preferences.sqlite3";
    try {
        SqlitePreferencesStore store(file);
        FAIL() << "expected an error";
    } catch (const PreferencesError& e) {
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
}

TEST(Preferences, DefaultDirectoryFollowsXdgDataHome) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(SqlitePreferencesStore::DefaultDirectory(), fs::path("/tmp/xdg-test/slicefall"));
    // An unset variable is put back as unset, not as an empty string, so later tests see the
    // environment they started with. The check above is an EXPECT, so a mismatch still reaches
    // this restore.
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

#include <sqlite3.h>

#include "engine/core/Log.h"

namespace {

// A second connection to a store file, as another program would hold it.
class OtherWriter {
public:
    // Creates the database when the file is absent, which is how the legacy and foreign files
    // further down are built.
    explicit OtherWriter(const fs::path& file) { sqlite3_open(file.c_str(), &db_); }
    ~OtherWriter() { sqlite3_close(db_); }
    // The object owns the raw handle; a copy would close it a second time.
    OtherWriter(const OtherWriter&) = delete;
    OtherWriter& operator=(const OtherWriter&) = delete;
    // Runs every statement in the string, so a setup may hold several separated by semicolons.
    // ASSERT_EQ returns from this function only: the calling test is marked as failed but carries
    // on.
    void Exec(const std::string& sql) {
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    }

private:
    sqlite3* db_ = nullptr;
};

// Takes the whole content for before-and-after comparisons. A file that cannot be opened gives an
// empty string.
std::string FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Log lines written while it lives.
struct LogLines {
    // Declared before the id, so the vector exists by the time the sink that fills it is
    // registered.
    std::vector<std::string> lines;
    std::uint64_t id;
    // The sink captures this object's address, so the object must stay where it is until the
    // destructor has removed the sink.
    LogLines() : id(Log::AddSink([this](const LogLine& l) { lines.push_back(l.message); })) {}
    ~LogLines() { Log::RemoveSink(id); }
};

}  // namespace

TEST(Preferences, ValuesAtThe32BitEndsReadBackAndValuesBeyondThemAreErrorsNamingKeyAndFile) {
    TempDir dir;
    const fs::path file = SqlitePreferencesStore::FileIn(dir.path);
    SqlitePreferencesStore store(file);
    store.Set("top", 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would give a wider type.
    store.Set("bottom", -2147483647 - 1);
    EXPECT_EQ(store.Find("top"), 2147483647);
    EXPECT_EQ(store.Find("bottom"), -2147483647 - 1);
    OtherWriter other(file);
    // Values are SQL text put in by the other connection, since Set takes an int and could not
    // carry them. A read that merely narrowed to 32 bits would turn 2147483648 into -2147483648
    // and 4294967296 into 0, both plausible values, so the store has to throw instead.
    const struct {
        const char* key;
        const char* value;
    } beyond[] = {{"over", "2147483648"}, {"under", "-2147483649"}, {"wide", "4294967296"}};
    for (const auto& b : beyond) {
        SCOPED_TRACE(b.key);
        other.Exec(std::string("INSERT INTO preferences VALUES ('") + b.key + "', " + b.value + ");");
        try {
            store.Find(b.key);
            ADD_FAILURE() << "read without an error";
        } catch (const PreferencesError& e) {
            EXPECT_EQ(e.what(), "preferences store " + file.string() + ": value of '" + b.key +
                                    "' is outside the 32-bit range");
        }
    }
    // A value in range still reads normally after the three failed reads on the same store.
    EXPECT_EQ(store.Find("top"), 2147483647);
}

TEST(Preferences, ARefusedSetOrDeleteIsAnErrorAndKeepsTheOldValue) {
    TempDir dir;
    const fs::path file = SqlitePreferencesStore::FileIn(dir.path);
    SqlitePreferencesStore store(file);
    // Both keys exist beforehand, so the Set below is an update and the Delete removes a row. The
    // triggers fire per affected row and would stay silent for absent keys.
    store.Set("level", 4);
    store.Set("chapter", 1);
    OtherWriter other(file);
    const struct {
        const char* name;
        std::string hold;     // what the other connection does first
        std::string release;  // and afterwards
    } refusals[] = {
        {"another connection holds an exclusive lock", "BEGIN EXCLUSIVE;", "ROLLBACK;"},
        {"the database refuses the change",
         "CREATE TRIGGER refuse_update BEFORE UPDATE ON preferences BEGIN SELECT RAISE(ABORT, 'refused'); END;"
         "CREATE TRIGGER refuse_delete BEFORE DELETE ON preferences BEGIN SELECT RAISE(ABORT, 'refused'); END;",
         "DROP TRIGGER refuse_update; DROP TRIGGER refuse_delete;"},
    };
    // Each round blocks, tries both changes, unblocks and then reads. The values must still be 4
    // and 1 after the first round, since the second round starts from them.
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        other.Exec(r.hold);
        EXPECT_THROW(store.Set("level", 9), PreferencesError);
        EXPECT_THROW(store.Delete("chapter"), PreferencesError);
        other.Exec(r.release);
        EXPECT_EQ(store.Find("level"), 4);
        EXPECT_EQ(store.Find("chapter"), 1);
    }
}

TEST(Preferences, ABatchIsAppliedWholeOrNotAtAll) {
    TempDir dir;
    const fs::path file = SqlitePreferencesStore::FileIn(dir.path);
    SqlitePreferencesStore store(file);
    store.Set("currency", 10);
    OtherWriter other(file);
    // The second change is refused: the first must not stay behind.
    other.Exec("CREATE TRIGGER refuse BEFORE INSERT ON preferences WHEN NEW.key = 'levelWon' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_THROW(store.Apply({{"currency", 20}, {"levelWon", 0}}), PreferencesError);
    EXPECT_EQ(store.Find("currency"), 10);
    EXPECT_FALSE(store.Find("levelWon").has_value());
    other.Exec("DROP TRIGGER refuse;");
    // Changes to one key apply in list order and an empty value deletes. "currency" goes 10, 20,
    // 30 and ends at 30; "levelWon" is set to 0 and then removed, so it ends absent.
    store.Apply({{"currency", 20}, {"levelWon", 0}, {"currency", 30}, {"levelWon", std::nullopt}});
    EXPECT_EQ(store.Find("currency"), 30);
    EXPECT_FALSE(store.Find("levelWon").has_value());
}

TEST(Preferences, OnlyOurOwnFilesAreOpenedAndAForeignOneIsLeftUntouched) {
    TempDir dir;
    const fs::path file = dir.path / "preferences.sqlite3";
    {
        // The inner scope closes this store before the file is examined through raw connections.
        SqlitePreferencesStore fresh(file);
        fresh.Set("level", 2);
    }
    {
        OtherWriter reader(file);
        sqlite3* check = nullptr;
        sqlite3_open(file.c_str(), &check);
        sqlite3_stmt* id = nullptr;
        // OtherWriter::Exec gives back no rows, so the id is read with a prepared statement on a
        // handle of its own.
        sqlite3_prepare_v2(check, "PRAGMA application_id;", -1, &id, nullptr);
        ASSERT_EQ(sqlite3_step(id), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(id, 0), SqlitePreferencesStore::kApplicationId);
        // The statement is finalized first, as sqlite3_close refuses to close a connection that
        // still has one.
        sqlite3_finalize(id);
        sqlite3_close(check);
    }

    // A store written before the id existed: our one table, no id. It is ours and keeps its values.
    const fs::path legacy = dir.path / "legacy.sqlite3";
    {
        OtherWriter old(legacy);
        old.Exec("CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
                 "INSERT INTO preferences VALUES ('currency', 70);");
    }
    EXPECT_EQ(SqlitePreferencesStore(legacy).Find("currency"), 70);

    // Four ways to miss the accepted layout: a table of another name, our table with a second one
    // beside it, our table name with other columns, and our exact table under a different
    // application id.
    const std::string foreignSetups[] = {
        "CREATE TABLE notes (text TEXT);",
        "CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL); CREATE TABLE more (x);",
        "CREATE TABLE preferences (name TEXT, number INTEGER);",
        "PRAGMA application_id = 42; CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);",
    };
    for (std::size_t i = 0; i < std::size(foreignSetups); ++i) {
        SCOPED_TRACE(foreignSetups[i]);
        const fs::path foreign = dir.path / ("foreign" + std::to_string(i) + ".db");
        { OtherWriter(foreign).Exec(foreignSetups[i]); }
        // Taken once the setup connection is closed, so later differences can only come from the
        // attempt to open the file as a store.
        const std::string before = FileBytes(foreign);
        try {
            SqlitePreferencesStore store(foreign);
            ADD_FAILURE() << "a foreign database was opened";
        } catch (const PreferencesUnreadableError& e) {
            EXPECT_EQ(e.what(), "preferences store " + foreign.string() +
                                    ": the file is a database of another program, not a preferences store; it was "
                                    "left untouched");
        }
        EXPECT_EQ(FileBytes(foreign), before);
        // Switching the database to write-ahead logging could leave this side file, a trace that
        // comparing the main file's bytes would not show.
        EXPECT_FALSE(fs::exists(foreign.string() + "-wal"));
    }

    // A store file that is a link, to a store or to anything else, is refused.
    const fs::path link = dir.path / "link.sqlite3";
    // The link points to the valid store made at the top, so the link itself is the only ground
    // for refusal.
    fs::create_symlink(file, link);
    // The braces matter: with parentheses the statement would declare a new variable called link
    // instead of opening the path.
    EXPECT_THROW(SqlitePreferencesStore{link}, PreferencesUnreadableError);
}

TEST(Preferences, AValueOfTheWrongTypeIsReportedAndReadAsAbsentTheOtherKeysKept) {
    TempDir dir;
    const fs::path file = SqlitePreferencesStore::FileIn(dir.path);
    SqlitePreferencesStore store(file);
    store.Set("currency", 30);
    OtherWriter other(file);
    // The column's type affinity turns '5' into 5; these stay what they are.
    other.Exec("INSERT INTO preferences VALUES ('level', 'abc'), ('chapter', x'0102'), ('virtualLevel', 2.5);");
    // 'abc' is not a number, a blob is not converted by affinity, and 2.5 would lose its fraction
    // as an integer, so each keeps its own storage type and its own wording in the message.
    const struct {
        const char* key;
        const char* type;
    } cases[] = {{"level", "text"}, {"chapter", "a blob"}, {"virtualLevel", "a real number"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // A new collector per case, so the size check counts only the lines that this one Find
        // writes.
        LogLines log;
        EXPECT_FALSE(store.Find(c.key).has_value());
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], "preferences store " + file.string() + ": '" + c.key + "' holds " + c.type +
                                    ", not an integer; it is treated as absent");
    }
    EXPECT_EQ(store.Find("currency"), 30);
    store.Set("level", 3);  // a later write repairs the key
    EXPECT_EQ(store.Find("level"), 3);
}

TEST(FramePreferences, WritesLandTogetherAtFlushAndARefusedFlushKeepsThemInOrderForTheNext) {
    TempDir dir;
    const fs::path file = SqlitePreferencesStore::FileIn(dir.path);
    // Shared with the frame store, so the test can ask what is on disk while writes are still
    // buffered above it.
    auto disk = std::make_shared<SqlitePreferencesStore>(file);
    // "chapter" is on disk beforehand, so that the buffered Delete hides something real and the
    // flush has a row to remove.
    disk->Set("chapter", 1);
    FramePreferencesStore store(disk);
    store.Set("currency", 10);
    store.Set("levelWon", 0);
    store.Delete("chapter");
    // The game sees its own writes at once; the disk only at the flush.
    EXPECT_EQ(store.Find("currency"), 10);
    EXPECT_FALSE(store.Find("chapter").has_value());
    EXPECT_FALSE(disk->Find("currency").has_value());
    EXPECT_EQ(disk->Find("chapter"), 1);

    OtherWriter other(file);
    other.Exec("BEGIN EXCLUSIVE;");
    // A refused flush does not throw. It reports through Problem and keeps its three changes, two
    // sets and one delete, as pending.
    store.Flush();
    EXPECT_NE(store.Problem().find("preferences store " + file.string()), std::string::npos) << store.Problem();
    EXPECT_EQ(store.PendingCount(), 3u);
    store.Set("currency", 20);  // a write after the refusal goes after the refused ones
    EXPECT_EQ(store.Find("currency"), 20);
    other.Exec("ROLLBACK;");
    EXPECT_EQ(disk->Find("chapter"), 1);

    // The lock is gone, so the kept changes and the later one go through together. "currency" was
    // queued as 10 and then 20, and replaying them in order leaves 20; success also clears the
    // problem text.
    store.Flush();
    EXPECT_EQ(store.Problem(), "");
    EXPECT_EQ(store.PendingCount(), 0u);
    EXPECT_EQ(disk->Find("currency"), 20);
    EXPECT_EQ(disk->Find("levelWon"), 0);
    EXPECT_FALSE(disk->Find("chapter").has_value());
}

TEST(FramePreferences, WhatIsLeftIsWrittenWhenTheStoreCloses) {
    TempDir dir;
    const fs::path file = SqlitePreferencesStore::FileIn(dir.path);
    {
        // Flush is not called here: the write has to come from the frame store's destructor at the
        // end of the scope.
        FramePreferencesStore store(std::make_shared<SqlitePreferencesStore>(file));
        store.Set("level", 5);
    }
    EXPECT_EQ(SqlitePreferencesStore(file).Find("level"), 5);
}

// A frame's writes that leave every value as the file holds it need no transaction: while another
// connection holds the file locked such a flush is not refused, and a flush that does change the file
// is. The file holds each key's outcome after the flush, however many writes led to it.
TEST(FramePreferences, AFlushCommitsOnlyTheKeysWhoseOutcomeDiffersFromTheFile) {
    TempDir dir;
    const fs::path file = SqlitePreferencesStore::FileIn(dir.path);
    auto disk = std::make_shared<SqlitePreferencesStore>(file);
    disk->Apply({{"chapter", 1}, {"sound-enabled", 0}, {"level", 4}});
    FramePreferencesStore store(disk);
    // These reads are part of the setup. They tell the frame store what the file holds for three
    // keys, so that writing the same values again can be recognised as no change. "level" is
    // deliberately not read; a Find for it here would spoil the case of the key never read.
    EXPECT_EQ(store.Find("chapter"), 1);
    EXPECT_EQ(store.Find("sound-enabled"), 0);
    EXPECT_FALSE(store.Find("levelWon").has_value());

    // The cases share one store and build on each other: the last one is free of a commit only
    // because the one before left "currency" at 20 and "chapter" at 2. In the undone case
    // "chapter" goes 1, 2, 1 and "levelWon" goes absent, 3, absent, so both end where they began.
    const struct {
        const char* name;
        std::vector<SqlitePreferencesStore::Change> writes;
        // Whether the flush has to open a transaction, and so whether a locked file can refuse it.
        bool commits;
    } frames[] = {
        {"values written again as read", {{"chapter", 1}, {"sound-enabled", 0}, {"levelWon", std::nullopt}}, false},
        {"a change undone in the same frame", {{"chapter", 2}, {"chapter", 1}, {"levelWon", 3}, {"levelWon", {}}}, false},
        {"a key never read", {{"level", 4}}, true},
        {"a change", {{"chapter", 2}, {"currency", 10}, {"currency", 20}}, true},
        {"the change's outcome written again", {{"currency", 20}, {"chapter", 2}}, false},
    };
    OtherWriter other(file);
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.name);
        for (const auto& write : frame.writes) {
            if (write.value) store.Set(write.key, *write.value);
            else store.Delete(write.key);
        }
        // The first flush runs against the lock: it reports a problem exactly when it had
        // something to commit. The second runs unlocked and clears what is left. The count then
        // grows by one for a committing case, so the refused attempt is not counted, and by zero
        // otherwise.
        const std::uint64_t commits = store.CommitCount();
        other.Exec("BEGIN EXCLUSIVE;");
        store.Flush();
        EXPECT_EQ(store.Problem().empty(), !frame.commits) << store.Problem();
        other.Exec("ROLLBACK;");
        store.Flush();
        EXPECT_EQ(store.Problem(), "");
        EXPECT_EQ(store.PendingCount(), 0u);
        EXPECT_EQ(store.CommitCount(), commits + (frame.commits ? 1 : 0));
    }
    EXPECT_EQ(disk->Find("chapter"), 2);
    EXPECT_EQ(disk->Find("currency"), 20);
    EXPECT_EQ(disk->Find("level"), 4);
    EXPECT_EQ(disk->Find("sound-enabled"), 0);
    EXPECT_FALSE(disk->Find("levelWon").has_value());
}

// The worker answers every request made before its sync started with that one sync: a burst of commits
// during a slow sync costs one more, and waiting covers them all.
TEST(BackgroundSync, OneSyncAnswersEveryRequestMadeBeforeItStartedAndAFailureIsTheProblemUntilOneSucceeds) {
    TempDir dir;
    const fs::path file = dir.path / "journal";
    std::ofstream(file) << "x";
    std::mutex mutex;
    std::condition_variable changed;
    // Shared by the test and the sync callback under the mutex. "released" stays true once set, so
    // the first sync is held and later ones pass straight through.
    bool entered = false, released = false;
    int failWith = 0;  // the errno of the next sync, 0 for success
    // Takes the place of the real sync call and keeps its convention: 0 for success, -1 with errno
    // set for failure. It waits until released and reads failWith only then, so a value set during
    // the hold applies to the sync already under way.
    BackgroundSync sync(file, [&](int fd) {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        if (failWith == 0) return ::fdatasync(fd);
        errno = failWith;
        return -1;
    });
    EXPECT_TRUE(sync.Settled());
    sync.Request();
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return entered; });  // the first sync is under way and held
    }
    // The first sync has started, so it cannot answer these five. They share one further sync,
    // which makes the count 2 and not 6.
    for (int i = 0; i < 5; ++i) sync.Request();
    EXPECT_FALSE(sync.Settled());
    {
        // Both values change under one lock, so the held sync wakes to find the failure in place.
        // The release has to come before Wait, which would otherwise block for good.
        std::lock_guard lock(mutex);
        failWith = EIO;
        released = true;
    }
    changed.notify_all();
    sync.Wait();
    EXPECT_TRUE(sync.Settled());
    EXPECT_EQ(sync.SyncCount(), 2u);
    EXPECT_EQ(sync.Problem(), file.string() + ": cannot be synced to disk: " + std::strerror(EIO));
    {
        // Wait has returned and nothing is requested, so the new value takes effect with the third
        // sync.
        std::lock_guard lock(mutex);
        failWith = 0;
    }
    sync.Request();
    sync.Wait();
    EXPECT_EQ(sync.SyncCount(), 3u);
    EXPECT_EQ(sync.Problem(), "");
    // A missing file is reported by the constructor, on the calling thread, and not by a later
    // sync.
    EXPECT_THROW(BackgroundSync(dir.path / "absent"), PreferencesError);
}

// The game's store: a commit is in the file for any other reader (and so safe from a killed process)
// when the flush returns, and a sync of the store's journal follows every flush that committed. A sync
// that fails is the store's problem, which the game shows, until a later one succeeds.
TEST(FramePreferences, OverAStoreSyncedInTheBackgroundEachCommitIsInTheFileAtOnceAndItsJournalSynced) {
    TempDir dir;
    const fs::path file = SqlitePreferencesStore::FileIn(dir.path);
    // The mutex, list and error code are declared before the store whose callback refers to them,
    // so they outlive it.
    std::mutex mutex;
    std::vector<ino_t> synced;
    int failWith = 0;
    auto disk = std::make_shared<SqlitePreferencesStore>(file, SqlitePreferencesStore::Durability::InBackground,
                                                         [&](int fd) {
                                                             // The callback receives only a descriptor, so the
                                                             // inode number tells which file is being synced.
                                                             struct stat st {};
                                                             ::fstat(fd, &st);
                                                             std::lock_guard lock(mutex);
                                                             synced.push_back(st.st_ino);
                                                             if (failWith == 0) return ::fdatasync(fd);
                                                             errno = failWith;
                                                             return -1;
                                                         });
    FramePreferencesStore store(disk);
    struct stat journal {};
    // SQLite's write-ahead log lies beside the database under this suffix. Its inode is noted
    // while the store is open; the open connection keeps the log in place, even when the second
    // store below opens and closes.
    ASSERT_EQ(::stat((file.string() + "-wal").c_str(), &journal), 0);

    store.Set("currency", 10);
    store.Set("levelWon", 0);
    store.Flush();
    EXPECT_EQ(SqlitePreferencesStore(file).Find("currency"), 10) << "in the file before any sync is waited for";
    store.WaitUntilDurable();
    EXPECT_EQ(store.Problem(), "");
    EXPECT_GE(disk->SyncCount(), 1u);

    {
        // WaitUntilDurable has returned, so the next flush's sync is the one that fails.
        std::lock_guard lock(mutex);
        failWith = EIO;
    }
    // The value has to differ from the 10 in the file: a flush without a change commits nothing
    // and would ask for no sync.
    store.Set("currency", 20);
    store.Flush();
    store.WaitUntilDurable();
    EXPECT_NE(store.Problem().find("cannot be synced to disk"), std::string::npos) << store.Problem();
    {
        std::lock_guard lock(mutex);
        failWith = 0;
    }
    store.Set("currency", 30);
    store.Flush();
    store.WaitUntilDurable();
    EXPECT_EQ(store.Problem(), "");
    // As the last local, this guard is released before the stores are destroyed, so a sync during
    // their shutdown could still take the mutex.
    std::lock_guard lock(mutex);
    ASSERT_FALSE(synced.empty());
    for (const ino_t inode : synced) EXPECT_EQ(inode, journal.st_ino) << "the journal is what is synced";
}
