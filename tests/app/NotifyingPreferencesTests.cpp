#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "app/NotifyingPreferences.h"
#include "support/ContentDir.h"

using namespace Engine;
namespace fs = std::filesystem;

namespace {

// Holds the store's file locked, as another program could, so a flush is refused.
struct ExclusiveLock {
    sqlite3* db = nullptr;
    explicit ExclusiveLock(const fs::path& file) {
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr);
    }
    ~ExclusiveLock() {
        sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

}  // namespace

// The browser copies its data folder to IndexedDB from this callback: it must follow every flush that
// made writes permanent (and only those), so no acknowledged write stays in memory alone.
TEST(NotifyingPreferences, TheCallbackFollowsEachFlushThatMadeWritesPermanentAndNoOther) {
    const TestSupport::ContentDir dir;  // a fresh folder, removed afterwards
    const fs::path file = SqlitePreferencesStore::FileIn(dir.Root());
    auto disk = std::make_shared<SqlitePreferencesStore>(file);
    int calls = 0;
    std::optional<std::int32_t> onDisk;  // what the file held when the callback ran
    Slicefall::NotifyingPreferencesStore store(std::make_shared<FramePreferencesStore>(disk), [&] {
        ++calls;
        onDisk = SqlitePreferencesStore(file).Find("currency");
    });

    store.Flush();
    EXPECT_EQ(calls, 0) << "a flush with nothing to write";

    store.Set("currency", 10);
    store.Set("level", 2);
    EXPECT_EQ(store.Find("level"), 2);
    {
        ExclusiveLock lock(file);
        store.Flush();
        EXPECT_EQ(calls, 0) << "a refused flush made nothing permanent";
        EXPECT_FALSE(store.Problem().empty());
    }
    store.Flush();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(onDisk, 10) << "the writes are in the file the page copies by the time it is told";
    EXPECT_EQ(store.Problem(), "");
    EXPECT_EQ(disk->Find("level"), 2);

    store.Flush();
    EXPECT_EQ(calls, 1) << "nothing new since";

    store.DeleteAll();  // written at once
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(onDisk, std::nullopt);
}

// A copy to IndexedDB that failed must reach the player as a save problem (the game shows the store's
// problem), and the store's own refusal, which keeps the writes back, comes first.
TEST(NotifyingPreferences, AFailedCopyIsTheStoresProblemUntilACopySucceeds) {
    const TestSupport::ContentDir dir;
    const fs::path file = SqlitePreferencesStore::FileIn(dir.Root());
    std::string copyProblem;
    auto frameStore = std::make_shared<FramePreferencesStore>(std::make_shared<SqlitePreferencesStore>(file));
    Slicefall::NotifyingPreferencesStore store(frameStore, [] {}, [&] { return copyProblem; });
    EXPECT_EQ(store.Problem(), "");
    copyProblem = "QuotaExceededError";
    EXPECT_EQ(store.Problem(), "QuotaExceededError");
    store.Set("level", 1);
    {
        ExclusiveLock lock(file);
        store.Flush();
        EXPECT_NE(store.Problem(), "QuotaExceededError");
        EXPECT_NE(store.Problem().find(file.string()), std::string::npos) << store.Problem();
    }
    store.Flush();
    EXPECT_EQ(store.Problem(), "QuotaExceededError");
    copyProblem.clear();
    EXPECT_EQ(store.Problem(), "");
}
