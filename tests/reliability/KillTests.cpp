// Kills a process that is writing preferences with SIGKILL at seeded random moments and checks,
// after each kill, that the store opens sound and has lost no acknowledged write.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Preferences.h"

namespace {

constexpr std::int64_t kKeys = 7;

int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

struct Ack {
    std::string key;
    std::int64_t value = 0;
};

// How a run ends: right after a number of acknowledgements, or a time after the start (which may land
// while the store opens and recovers) or after the first acknowledgement (mid-writing, however slow
// the start-up is under sanitizers or load).
struct KillPlan {
    std::chrono::microseconds after{0};
    std::optional<std::size_t> afterAcks;
    bool fromFirstAck = false;
};

struct RunResult {
    std::vector<Ack> acks;
    bool killed = false;  // false: the writer ended on its own, which the test treats as a failure
    std::string badLine;
};

std::vector<Ack> TakeLines(std::string& pending, std::string& badLine) {
    std::vector<Ack> acks;
    std::size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
        std::istringstream line(pending.substr(0, nl));
        pending.erase(0, nl + 1);
        Ack ack;
        if (!(line >> ack.key >> ack.value)) badLine = line.str();
        acks.push_back(ack);
    }
    return acks;
}

// Starts the writer on the store, reads its acknowledgements, and kills it as planned. Only whole
// lines count: a line still being written at the kill was never acknowledged.
RunResult RunAndKill(const std::filesystem::path& store, std::int64_t first, const KillPlan& plan,
                     std::int64_t perFrame = 0) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    const std::string exe = PREFS_WRITER_PATH;
    const std::string file = store.string();
    const std::string firstText = std::to_string(first);
    const std::string keysText = std::to_string(kKeys);
    const std::string perFrameText = std::to_string(perFrame);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        if (perFrame > 0)
            ::execl(exe.c_str(), exe.c_str(), file.c_str(), firstText.c_str(), keysText.c_str(), perFrameText.c_str(),
                    static_cast<char*>(nullptr));
        else
            ::execl(exe.c_str(), exe.c_str(), file.c_str(), firstText.c_str(), keysText.c_str(),
                    static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);

    RunResult result;
    std::string pending;
    auto deadline = std::chrono::steady_clock::now() + plan.after;
    bool timing = !plan.afterAcks && !plan.fromFirstAck;
    bool eof = false;
    bool sent = false;
    auto kill = [&] {
        if (!sent) ::kill(pid, SIGKILL);
        sent = true;
    };
    char buf[4096];
    while (!eof) {
        if (!sent) {
            if (plan.afterAcks && result.acks.size() >= *plan.afterAcks) kill();
            if (timing && std::chrono::steady_clock::now() >= deadline) kill();
        }
        int timeoutMs = 50;
        if (!sent && timing) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            timeoutMs = static_cast<int>(std::max<std::int64_t>(0, left.count()));
        }
        pollfd pfd{out[0], POLLIN, 0};
        if (::poll(&pfd, 1, timeoutMs) <= 0) continue;
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) {
            eof = true;
            break;
        }
        pending.append(buf, static_cast<std::size_t>(n));
        for (Ack& ack : TakeLines(pending, result.badLine)) result.acks.push_back(std::move(ack));
        if (plan.fromFirstAck && !timing && !result.acks.empty()) {
            deadline = std::chrono::steady_clock::now() + plan.after;
            timing = true;
        }
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    return result;
}

std::string KeyOf(std::int64_t seq) { return "key" + std::to_string(seq % kKeys); }

// Every row of the store, read through SQLite itself so nothing outside the known keys hides there.
std::map<std::string, std::int64_t> AllRows(const std::filesystem::path& store) {
    std::map<std::string, std::int64_t> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open the store read-only");
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM preferences;", -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            rows[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] = sqlite3_column_int64(stmt, 1);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

class KillTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("slicefall-kill-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path Store() const { return dir_ / "preferences.sqlite3"; }

    std::filesystem::path dir_;
};

TEST_F(KillTest, WriterAcknowledgesWhatAReopenedStoreHolds) {
    const RunResult run = RunAndKill(Store(), 0, KillPlan{.afterAcks = 20});
    ASSERT_TRUE(run.killed);
    ASSERT_GE(run.acks.size(), 20u);
    for (std::size_t i = 0; i < run.acks.size(); ++i) {
        EXPECT_EQ(run.acks[i].key, KeyOf(static_cast<std::int64_t>(i)));
        EXPECT_EQ(run.acks[i].value, static_cast<std::int64_t>(i));
    }
    Engine::SqlitePreferencesStore store(Store());
    EXPECT_GE(store.Find("key0").value_or(-1), 14);  // key0 took 0, 7, 14, ... before the kill
}

// The writer keeps one store across every kill; each run continues the sequence where the last one
// stopped, so the model of what the store must hold carries over from kill to kill.
// `perFrame` 0: one committed transaction per Set, each waiting for the disk; otherwise that many
// writes per frame of the game's frame store over the game's store (its commits synced by a worker),
// which must land all together or not at all.
void KillRepeatedly(const std::filesystem::path& storeFile, std::int64_t perFrame, int defaultKills) {
    const int kills = EnvInt("SLICEFALL_KILLS", defaultKills);
    const unsigned seed = static_cast<unsigned>(EnvInt("SLICEFALL_KILL_SEED", 16));
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(kills) + " kills");
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> strategy(0, 3);
    std::uniform_int_distribution<int> micros(0, 12000);
    std::uniform_int_distribution<int> ackCount(0, 40);

    std::map<std::string, std::int64_t> known;  // what the store held after the previous kill
    std::int64_t next = 0;
    std::int64_t acknowledged = 0;
    int committedUnacknowledged = 0;  // kills that landed between a commit and its acknowledgement
    int beforeFirstAck = 0;
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill) + ", first write " + std::to_string(next));
        KillPlan plan;
        const int how = strategy(random);
        if (how == 0)
            plan.afterAcks = static_cast<std::size_t>(ackCount(random));
        else
            plan.after = std::chrono::microseconds(micros(random));
        plan.fromFirstAck = how >= 2;
        const RunResult run = RunAndKill(storeFile, next, plan, perFrame);
        ASSERT_TRUE(run.killed) << "the writer ended before it was killed";
        ASSERT_TRUE(run.badLine.empty()) << "unreadable acknowledgement: " << run.badLine;

        std::map<std::string, std::int64_t> expected = known;
        for (std::size_t i = 0; i < run.acks.size(); ++i) {
            const std::int64_t seq = next + static_cast<std::int64_t>(i);
            ASSERT_EQ(run.acks[i].key, KeyOf(seq));
            ASSERT_EQ(run.acks[i].value, seq);
            expected[run.acks[i].key] = seq;
        }
        // The write (or the frame of writes) after the last acknowledgement may have committed
        // without being acknowledged.
        const std::int64_t inFlight = next + static_cast<std::int64_t>(run.acks.size());
        const std::int64_t inFlightCount = std::max<std::int64_t>(perFrame, 1);
        if (perFrame > 0) ASSERT_EQ(run.acks.size() % static_cast<std::size_t>(perFrame), 0u) << "a frame split";
        acknowledged += static_cast<std::int64_t>(run.acks.size());
        if (run.acks.empty()) ++beforeFirstAck;

        std::map<std::string, std::int64_t> found;
        {
            std::optional<Engine::SqlitePreferencesStore> store;
            ASSERT_NO_THROW(store.emplace(storeFile)) << "the store did not open sound after the kill";
            for (std::int64_t k = 0; k < kKeys; ++k) {
                const std::string key = KeyOf(k);
                if (const auto value = store->Find(key)) found[key] = *value;
            }
        }
        EXPECT_EQ(AllRows(storeFile), found) << "the store holds rows outside the written keys";
        std::int64_t landed = 0;  // writes in flight that are in the store
        for (std::int64_t i = inFlight; i < inFlight + inFlightCount; ++i) {
            const auto got = found.find(KeyOf(i));
            landed += got != found.end() && got->second == i ? 1 : 0;
        }
        ASSERT_TRUE(landed == 0 || landed == inFlightCount) << landed << " of the frame's " << inFlightCount << " writes landed";
        if (landed > 0) ++committedUnacknowledged;
        for (std::int64_t k = 0; k < kKeys; ++k) {
            const std::string key = KeyOf(k);
            const auto want = expected.find(key);
            const auto got = found.find(key);
            if (landed > 0 && got != found.end() && got->second >= inFlight && got->second < inFlight + inFlightCount)
                continue;
            if (want == expected.end())
                ASSERT_TRUE(got == found.end()) << key << " holds " << got->second << ", never written";
            else {
                ASSERT_TRUE(got != found.end()) << key << " lost its acknowledged value " << want->second;
                ASSERT_EQ(got->second, want->second) << key;
            }
        }
        known = found;
        next = inFlight + inFlightCount;
    }
    ::testing::Test::RecordProperty("acknowledged_writes", std::to_string(acknowledged));
    std::printf("%s: %d kills survived, %lld acknowledged writes checked; %d kills before the first "
                "acknowledgement, %d between a commit and its acknowledgement\n",
                perFrame > 0 ? "frame store" : "one transaction per set", kills, static_cast<long long>(acknowledged),
                beforeFirstAck, committedUnacknowledged);
}

TEST_F(KillTest, NoAcknowledgedWriteIsLostAcrossRepeatedKills) { KillRepeatedly(Store(), 0, 500); }

// The game's store: three writes a frame (a win's level marker, its coins, and one more), each frame
// all in the store or none of it.
TEST_F(KillTest, AFrameOfWritesLandsWholeOrNotAtAllAcrossRepeatedKills) { KillRepeatedly(Store(), 3, 300); }

}  // namespace
