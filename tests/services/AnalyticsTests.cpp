#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <unistd.h>

#include "LoopbackServer.h"
#include "engine/core/Runtime.h"
#include "engine/services/AnalyticsClient.h"

using namespace Engine;
using Json = nlohmann::json;
using TestSupport::LoopbackServer;
using TestSupport::PumpUntil;

namespace {

// A fresh data directory per test, removed afterwards.
struct DataDir {
    std::filesystem::path path;
    DataDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = std::filesystem::path(::testing::TempDir()) /
               ("slicefall-analytics-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(path);
    }
    ~DataDir() { std::filesystem::remove_all(path); }
};

std::vector<Json> ReadLines(const std::filesystem::path& file) {
    std::vector<Json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
    return lines;
}

// A collector endpoint that answers with a settable status and keeps every report it accepted.
struct Collector {
    LoopbackServer server;
    std::atomic<int> status{200};
    std::mutex mutex;
    std::vector<Json> accepted;
    Collector() {
        server.Handle("/collect", [this](const httplib::Request& req, httplib::Response& res) {
            server.Record(req);
            res.status = status;
            if (status >= 200 && status < 300) {
                const Json batch = Json::parse(req.body);
                std::lock_guard lock(mutex);
                for (const auto& r : batch["reports"]) accepted.push_back(r);
            }
            res.set_content("", "text/plain");
        });
    }
    std::vector<std::uint64_t> AcceptedSeqs() {
        std::lock_guard lock(mutex);
        std::vector<std::uint64_t> seqs;
        for (const auto& r : accepted) seqs.push_back(r["seq"].get<std::uint64_t>());
        return seqs;
    }
};

// One frame's worth: let the client start a batch, then pump until that batch is answered.
void Drive(AnalyticsClient& client, HttpClient& http, double now) {
    client.Update(now);
    ASSERT_TRUE(PumpUntil(http, [&] { return !client.Sending(); }));
}

}  // namespace

TEST(AnalyticsClient, ReportsAreQueuedAsJsonLinesWithNothingButTheGameFacts) {
    DataDir dir;
    AnalyticsClient client({.dataDirectory = dir.path}, nullptr);
    client.GameStarted("Level0");
    client.GameFinished(false, 250.0f, "Level0", std::nullopt);
    client.GameFinished(true, -3.5f, "Level10", AnalyticsProperties{{"mode", "bonus"}});

    const auto lines = ReadLines(AnalyticsClient::QueueFile(dir.path));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(client.QueuedCount(), 3u);
    EXPECT_EQ(lines[0], (Json{{"seq", 1}, {"installId", client.InstallId()}, {"event", "game_started"},
                              {"level", "Level0"}}));
    EXPECT_EQ(lines[1], (Json{{"seq", 2}, {"installId", client.InstallId()}, {"event", "game_finished"},
                              {"level", "Level0"}, {"completed", false}, {"score", 250.0}}));
    EXPECT_EQ(lines[2], (Json{{"seq", 3}, {"installId", client.InstallId()}, {"event", "game_finished"},
                              {"level", "Level10"}, {"completed", true}, {"score", -3.5},
                              {"properties", {{"mode", "bonus"}}}}));
    EXPECT_EQ(std::filesystem::file_size(AnalyticsClient::QueueFile(dir.path)), client.QueuedBytes());
}

TEST(AnalyticsClient, AnUnrepresentableScoreOrLevelNameStillMakesAValidLine) {
    DataDir dir;
    AnalyticsClient client({.dataDirectory = dir.path}, nullptr);
    client.GameFinished(true, std::numeric_limits<float>::quiet_NaN(), std::string("Lev\xffl"), std::nullopt);
    const auto lines = ReadLines(AnalyticsClient::QueueFile(dir.path));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0]["score"].is_null());
    EXPECT_TRUE(lines[0]["level"].is_string());
}

TEST(AnalyticsClient, AScoreIsWrittenAsTheShortestDecimalOfTheFloat) {
    DataDir dir;
    AnalyticsClient client({.dataDirectory = dir.path}, nullptr);
    client.GameFinished(true, 0.1f, "Level0", std::nullopt);
    std::ifstream in(AnalyticsClient::QueueFile(dir.path));
    std::string line;
    std::getline(in, line);
    EXPECT_NE(line.find("\"score\":0.1,"), std::string::npos) << line;
}

TEST(AnalyticsClient, TheQueueAndTheInstallIdSurviveARestart) {
    DataDir dir;
    std::string id;
    {
        AnalyticsClient first({.dataDirectory = dir.path}, nullptr);
        first.GameStarted("Level0");
        first.GameFinished(true, 10, "Level0", std::nullopt);
        id = first.InstallId();
    }
    AnalyticsClient second({.dataDirectory = dir.path}, nullptr);
    EXPECT_EQ(second.InstallId(), id);
    EXPECT_EQ(second.QueuedCount(), 2u);
    second.GameStarted("Level1");
    const auto lines = ReadLines(AnalyticsClient::QueueFile(dir.path));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2]["seq"], 3);  // numbering carries on, so the collector can tell reports apart
}

// A report costs one append: the state file is rewritten only when the queue file no longer carries
// the numbering on (reports sent or dropped), and on a clean exit. What a kill leaves at any moment
// (a copy of the folder taken then) still numbers the next report past every one made.
TEST(AnalyticsClient, AKilledRunNeverGivesAReportNumberTwiceAndACleanExitStoresTheWholeNumbering) {
    DataDir dir;
    const auto live = dir.path / "live", killed = dir.path / "killed";
    const auto nextSeqAfterAKill = [&] {
        std::filesystem::remove_all(killed);
        std::filesystem::copy(live, killed, std::filesystem::copy_options::recursive);
        AnalyticsClient restarted({.dataDirectory = killed}, nullptr);
        restarted.GameStarted("LevelX");
        return ReadLines(AnalyticsClient::QueueFile(killed)).back()["seq"].get<std::uint64_t>();
    };
    const auto stateFile = AnalyticsClient::StateFile(live);
    const auto readState = [&] {
        std::ifstream in(stateFile);
        return Json::parse(in);
    };
    Collector collector;
    HttpClient http;
    {
        AnalyticsClient client({.dataDirectory = live, .endpoint = collector.server.Url("/collect")}, &http);
        const Json stateAtStart = readState();
        for (std::uint64_t seq = 1; seq <= 3; ++seq) {
            client.GameStarted("Level0");
            EXPECT_EQ(nextSeqAfterAKill(), seq + 1);
        }
        EXPECT_EQ(readState(), stateAtStart);
        Drive(client, http, 0);
        ASSERT_EQ(client.QueuedCount(), 0u);
        EXPECT_TRUE(ReadLines(AnalyticsClient::QueueFile(live)).empty());
        EXPECT_EQ(nextSeqAfterAKill(), 4u);
        client.GameStarted("Level1");
        EXPECT_EQ(nextSeqAfterAKill(), 5u);
    }
    EXPECT_EQ(readState()["nextSeq"], 5);
    EXPECT_EQ(collector.AcceptedSeqs(), (std::vector<std::uint64_t>{1, 2, 3}));
}

TEST(AnalyticsClient, InstallIdsAreRandomPerDataDirectory) {
    DataDir a, b;
    std::filesystem::create_directories(b.path / "other");
    AnalyticsClient first({.dataDirectory = a.path}, nullptr);
    AnalyticsClient second({.dataDirectory = b.path / "other"}, nullptr);
    EXPECT_EQ(first.InstallId().size(), 32u);
    EXPECT_EQ(first.InstallId().find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(first.InstallId(), second.InstallId());
}

TEST(AnalyticsClient, ATornLineIsDroppedAndCountedTheRestKept) {
    DataDir dir;
    {
        AnalyticsClient first({.dataDirectory = dir.path}, nullptr);
        first.GameStarted("Level0");
        first.GameStarted("Level1");
    }
    {
        std::ofstream out(AnalyticsClient::QueueFile(dir.path), std::ios::app);
        out << "{\"seq\":3,\"event\":\"game_sta";  // the process died mid-write
    }
    AnalyticsClient second({.dataDirectory = dir.path}, nullptr);
    EXPECT_EQ(second.QueuedCount(), 2u);
    EXPECT_EQ(second.DroppedCount(), 1u);
    EXPECT_EQ(ReadLines(AnalyticsClient::QueueFile(dir.path)).size(), 2u);
}

TEST(AnalyticsClient, BadConfigurationIsRefused) {
    DataDir dir;
    HttpClient http;
    EXPECT_THROW(AnalyticsClient({}, nullptr), EngineError);
    EXPECT_THROW(AnalyticsClient({.dataDirectory = dir.path, .endpoint = "http://127.0.0.1:1/c"}, nullptr),
                 EngineError);
    EXPECT_THROW(AnalyticsClient({.dataDirectory = dir.path, .endpoint = "ftp://example.org/c"}, &http),
                 EngineError);
    EXPECT_THROW(AnalyticsClient({.dataDirectory = dir.path, .batchSize = 0}, nullptr), EngineError);
    EXPECT_THROW(AnalyticsClient({.dataDirectory = dir.path, .maxQueueBytes = 0}, nullptr), EngineError);
}

TEST(AnalyticsClient, WithoutAnEndpointNothingIsSent) {
    DataDir dir;
    Collector collector;
    HttpClient http;
    AnalyticsClient client({.dataDirectory = dir.path}, &http);
    client.GameStarted("Level0");
    for (int frame = 0; frame < 20; ++frame) {
        client.Update(frame * 10.0);
        http.Pump();
    }
    EXPECT_FALSE(client.Sending());
    EXPECT_EQ(client.QueuedCount(), 1u);
    EXPECT_EQ(collector.server.ReceivedCount(), 0u);
}

TEST(AnalyticsClient, WhileTheEndpointIsDownTheQueueStaysWithinItsBoundAndKeepsTheNewest) {
    DataDir dir;
    HttpClient http;
    const std::string refused = "http://127.0.0.1:1/collect";  // nothing listens on port 1
    const std::size_t bound = 1000;
    double now = 0;
    {
        AnalyticsClient client({.dataDirectory = dir.path, .endpoint = refused, .maxQueueBytes = bound,
                                .firstRetrySeconds = 1, .maxRetrySeconds = 2},
                               &http);
        for (int i = 0; i < 40; ++i) {
            client.GameStarted("Level" + std::to_string(i));
            Drive(client, http, now += 1);
            ASSERT_LE(client.QueuedBytes(), bound);
        }
        EXPECT_GT(client.ConsecutiveFailures(), 1);
        EXPECT_EQ(client.DroppedCount() + client.QueuedCount(), 40u);
        EXPECT_GT(client.DroppedCount(), 0u);
        EXPECT_EQ(std::filesystem::file_size(AnalyticsClient::QueueFile(dir.path)), client.QueuedBytes());
        const auto lines = ReadLines(AnalyticsClient::QueueFile(dir.path));
        EXPECT_EQ(lines.back()["level"], "Level39");
        EXPECT_EQ(lines.front()["seq"].get<std::uint64_t>(), client.DroppedCount() + 1);  // oldest went first
    }
    AnalyticsClient restarted({.dataDirectory = dir.path}, nullptr);
    EXPECT_EQ(restarted.DroppedCount() + restarted.QueuedCount(), 40u);  // the drop count is kept too
}

TEST(AnalyticsClient, FailedBatchesBackOffExponentiallyUpToTheCapAndLoseNothing) {
    DataDir dir;
    Collector collector;
    collector.status = 500;
    HttpClient http;
    AnalyticsClient client({.dataDirectory = dir.path, .endpoint = collector.server.Url("/collect"),
                            .firstRetrySeconds = 1, .maxRetrySeconds = 4},
                           &http);
    client.GameStarted("Level0");
    double now = 100;
    const std::vector<double> expectedWaits{1, 2, 4, 4};
    for (const double wait : expectedWaits) {
        Drive(client, http, now);
        const std::size_t sent = collector.server.ReceivedCount();
        EXPECT_DOUBLE_EQ(client.NextAttemptAt(), now + wait);
        Drive(client, http, now + wait * 0.5);  // not yet due: nothing goes out
        EXPECT_EQ(collector.server.ReceivedCount(), sent);
        now += wait;
    }
    EXPECT_EQ(collector.server.ReceivedCount(), expectedWaits.size());
    EXPECT_EQ(client.QueuedCount(), 1u);
}

TEST(AnalyticsClient, OnlyA2xxAnswerTakesReportsOffTheQueue) {
    struct Case {
        int status;
        bool removed;
    };
    for (const auto& c : std::vector<Case>{{204, true}, {200, true}, {299, true}, {300, false}, {302, false}, {400, false}, {404, false}, {503, false}}) {
        SCOPED_TRACE(c.status);
        DataDir dir;
        Collector collector;
        collector.status = c.status;
        HttpClient http;
        AnalyticsClient client({.dataDirectory = dir.path, .endpoint = collector.server.Url("/collect")}, &http);
        client.GameStarted("Level0");
        Drive(client, http, 0);
        EXPECT_EQ(collector.server.ReceivedCount(), 1u);
        EXPECT_EQ(client.QueuedCount(), c.removed ? 0u : 1u);
        EXPECT_EQ(ReadLines(AnalyticsClient::QueueFile(dir.path)).size(), c.removed ? 0u : 1u);
    }
}

TEST(AnalyticsClient, TheQueueDrainsInOrderOnceTheEndpointComesBack) {
    DataDir dir;
    Collector collector;
    collector.status = 503;
    HttpClient http;
    const AnalyticsClientDef def{.dataDirectory = dir.path,
                                 .endpoint = collector.server.Url("/collect"),
                                 .headers = {{"X-Api-Key", "k"}},
                                 .batchSize = 2,
                                 .firstRetrySeconds = 1};
    double now = 0;
    {
        AnalyticsClient client(def, &http);
        for (int i = 0; i < 3; ++i) client.GameStarted("Level" + std::to_string(i));
        Drive(client, http, now);
        EXPECT_EQ(client.QueuedCount(), 3u);
    }
    // A restart while the endpoint is down, then it comes back.
    collector.status = 200;
    AnalyticsClient client(def, &http);
    client.GameFinished(true, 5, "Level2", std::nullopt);
    for (int frame = 0; frame < 10 && client.QueuedCount() > 0; ++frame) Drive(client, http, now += 0.02);

    EXPECT_EQ(client.QueuedCount(), 0u);
    EXPECT_EQ(client.ConsecutiveFailures(), 0);
    EXPECT_EQ(collector.AcceptedSeqs(), (std::vector<std::uint64_t>{1, 2, 3, 4}));
    EXPECT_TRUE(ReadLines(AnalyticsClient::QueueFile(dir.path)).empty());
    const auto received = collector.server.Received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back().headers.find("X-Api-Key")->second, "k");
    EXPECT_EQ(received.back().headers.find("Content-Type")->second, "application/json");
    EXPECT_EQ(Json::parse(received.back().body)["installId"], client.InstallId());
}

TEST(AnalyticsClient, AReportMadeWhileABatchIsUnderWayStaysForTheNextBatch) {
    DataDir dir;
    Collector collector;
    HttpClient http;
    AnalyticsClient client({.dataDirectory = dir.path, .endpoint = collector.server.Url("/collect")}, &http);
    client.GameStarted("Level0");
    client.Update(0);
    ASSERT_TRUE(client.Sending());
    client.GameFinished(false, 1, "Level0", std::nullopt);
    ASSERT_TRUE(PumpUntil(http, [&] { return !client.Sending(); }));
    EXPECT_EQ(client.QueuedCount(), 1u);
    Drive(client, http, 0.02);
    EXPECT_EQ(client.QueuedCount(), 0u);
    EXPECT_EQ(collector.AcceptedSeqs(), (std::vector<std::uint64_t>{1, 2}));
}

TEST(AnalyticsClient, AnHttpClientGoneMidBatchCountsAsAFailureAndSendingStops) {
    DataDir dir;
    LoopbackServer server;
    server.Hang("/collect");
    auto http = std::make_unique<HttpClient>();
    AnalyticsClient client({.dataDirectory = dir.path, .endpoint = server.Url("/collect"), .firstRetrySeconds = 1},
                           http.get());
    client.GameStarted("Level0");
    client.Update(0);
    ASSERT_TRUE(PumpUntil(*http, [&] { return server.ReceivedCount() == 1; }));
    http.reset();
    client.Update(0.5);
    EXPECT_FALSE(client.Sending());
    EXPECT_EQ(client.ConsecutiveFailures(), 1);
    client.Update(100);  // long past the retry time: there is no client to send through
    EXPECT_FALSE(client.Sending());
    EXPECT_EQ(client.QueuedCount(), 1u);
}

TEST(AnalyticsClient, TheFrameLoopDrivesSendingThroughTheFacade) {
    DataDir dir;
    Collector collector;
    Runtime runtime;
    auto& http = runtime.AddModule(std::make_unique<HttpClient>());
    auto client = std::make_shared<AnalyticsClient>(
        AnalyticsClientDef{.dataDirectory = dir.path, .endpoint = collector.server.Url("/collect")}, &http);
    runtime.AddModule(std::make_unique<AnalyticsModule>(client));
    const auto previous = Analytics::Use(client);
    Analytics::GameStarted("Level0");
    Analytics::GameFinished(false, 250.0f, "Level0");
    Analytics::Use(previous);

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (client->QueuedCount() > 0 && std::chrono::steady_clock::now() < until) {
        runtime.Step(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(client->QueuedCount(), 0u);
    std::lock_guard lock(collector.mutex);
    ASSERT_EQ(collector.accepted.size(), 2u);
    EXPECT_EQ(collector.accepted[1]["score"], 250.0);
    EXPECT_EQ(collector.accepted[1]["completed"], false);
}

TEST(Analytics, TheFacadeReachesTheInstalledSdkAndDefaultsToDiscarding) {
    auto recorder = std::make_shared<RecordingAnalytics>();
    const auto previous = Analytics::Use(recorder);
    Analytics::GameStarted("Level0");
    Analytics::GameFinished(false, 250.0f, "Level0");
    Analytics::GameFinished(true, 7, "Level1", AnalyticsProperties{{"a", "b"}});
    Analytics::Use(nullptr);
    Analytics::GameStarted("ignored");
    EXPECT_NE(dynamic_cast<NullAnalytics*>(&Analytics::Sdk()), nullptr);
    Analytics::Use(previous);

    EXPECT_EQ(recorder->Reports(),
              (std::vector<AnalyticsReport>{
                  {AnalyticsEvent::GameStarted, "Level0", false, 0, std::nullopt},
                  {AnalyticsEvent::GameFinished, "Level0", false, 250.0f, std::nullopt},
                  {AnalyticsEvent::GameFinished, "Level1", true, 7, AnalyticsProperties{{"a", "b"}}}}));
}
