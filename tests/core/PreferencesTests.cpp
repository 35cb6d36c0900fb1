#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Errors.h"
#include "engine/core/Preferences.h"

using namespace Engine;
namespace fs = std::filesystem;

namespace {
// A fresh directory per test, removed afterwards.
struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/slicefall-prefs-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};

void ExerciseStore(PreferencesStore& store) {
    EXPECT_FALSE(store.Find("level").has_value());
    store.Set("level", 3);
    store.Set("level", -7);
    store.Set("currency", 2147483647);
    EXPECT_EQ(store.Find("level"), -7);
    EXPECT_EQ(store.Find("currency"), 2147483647);
    store.Delete("level");
    EXPECT_FALSE(store.Find("level").has_value());
    store.Delete("never-there");
    // Keys are data: quotes and SQL in a key are stored as they are.
    const std::string nasty = "tutorial_'); DROP TABLE preferences; --";
    store.Set(nasty, 1);
    EXPECT_EQ(store.Find(nasty), 1);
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
    auto store = std::make_shared<MemoryPreferencesStore>();
    auto previous = Preferences::UseStore(store);
    EXPECT_EQ(Preferences::GetInt("sound-enabled", 0), 0);
    EXPECT_EQ(Preferences::GetInt("chapter", 5), 5);
    EXPECT_FALSE(Preferences::HasKey("chapter"));
    Preferences::SetInt("chapter", 2);
    EXPECT_EQ(store->Find("chapter"), 2);
    EXPECT_EQ(Preferences::GetInt("chapter", 5), 2);
    Preferences::DeleteKey("chapter");
    EXPECT_FALSE(Preferences::HasKey("chapter"));
    Preferences::UseStore(previous);
}

TEST(Preferences, ValuesWrittenInOneProcessAreReadInTheNext) {
    TempDir dir;
    const fs::path file = SqlitePreferencesStore::FileIn(dir.path / "nested" / "slicefall");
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
            _exit(3);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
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
    std::ofstream(file) << garbage;
    try {
        SqlitePreferencesStore store(file);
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
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(SqlitePreferencesStore::DefaultDirectory(), fs::path("/tmp/xdg-test/slicefall"));
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}
