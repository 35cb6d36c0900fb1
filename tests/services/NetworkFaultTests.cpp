// Network faults against a loopback server: disposing an observer while its request is on the wire,
// and an analytics endpoint that fails in each way (refused, 5xx, time-out, oversized answer, a header
// that can never be sent) while reports keep coming.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "LoopbackServer.h"
#include "engine/services/AnalyticsClient.h"

using namespace Engine;
using Json = nlohmann::json;
using TestSupport::LoopbackServer;
using TestSupport::PumpUntil;
using TestSupport::SignalLog;

namespace {

struct DataDir {
    std::filesystem::path path;
    DataDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = std::filesystem::path(::testing::TempDir()) /
               ("slicefall-faults-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(path);
    }
    ~DataDir() { std::filesystem::remove_all(path); }
};

std::vector<std::uint64_t> QueuedSeqs(const std::filesystem::path& dataDirectory) {
    std::vector<std::uint64_t> seqs;
    std::ifstream in(AnalyticsClient::QueueFile(dataDirectory));
    for (std::string line; std::getline(in, line);) seqs.push_back(Json::parse(line)["seq"].get<std::uint64_t>());
    return seqs;
}

// How the collector misbehaves; Up accepts every batch.
enum class Fault { Up, Status503, Hang, HugeAnswer };

// A collector endpoint whose fault can be switched while the test runs; it keeps what it accepted.
class FaultyCollector {
public:
    FaultyCollector() {
        server.Handle("/collect", [this](const httplib::Request& req, httplib::Response& res) {
            server.Record(req);
            const Fault now = fault;
            if (now == Fault::Hang) {
                // Outlasts the client's time-out, but not the test: a handler thread is never held long.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
                while (fault == Fault::Hang && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                res.status = 503;
                return;
            }
            if (now == Fault::Status503) {
                res.status = 503;
                res.set_content("busy", "text/plain");
                return;
            }
            const Json batch = Json::parse(req.body);
            {
                std::lock_guard lock(mutex);
                for (const auto& r : batch["reports"]) accepted.push_back(r["seq"].get<std::uint64_t>());
            }
            res.status = 200;
            res.set_content(now == Fault::HugeAnswer ? std::string(4096, 'x') : std::string(), "text/plain");
        });
    }
    ~FaultyCollector() { fault = Fault::Up; }  // releases a hanging handler before the server stops

    std::vector<std::uint64_t> Accepted() {
        std::lock_guard lock(mutex);
        return accepted;
    }

    std::atomic<Fault> fault{Fault::Up};
    LoopbackServer server;

private:
    std::mutex mutex;
    std::vector<std::uint64_t> accepted;
};

void Drive(AnalyticsClient& client, HttpClient& http, double now) {
    client.Update(now);
    ASSERT_TRUE(PumpUntil(http, [&] { return !client.Sending(); }));
}

}  // namespace

TEST(HttpClientFaults, DisposingWhileTheRequestIsOnTheWireSilencesOnlyThatObserver) {
    LoopbackServer server;
    std::atomic<bool> release{false};
    server.Handle("/slow", [&](const httplib::Request& req, httplib::Response& res) {
        server.Record(req);
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        res.set_content("answer", "text/plain");
    });
    HttpClient client;
    SignalLog disposed, kept;
    auto request = client.Post(server.Url("/slow"), "x");
    auto subscription = request->Subscribe(disposed.Observer());
    request->Subscribe(kept.Observer());
    ASSERT_TRUE(PumpUntil(client, [&] { return server.ReceivedCount() == 1; }));  // the server holds it now
    subscription.Dispose();
    release = true;
    ASSERT_TRUE(PumpUntil(client, [&] { return request->IsDone(); }));
    EXPECT_TRUE(disposed.signals.empty());
    EXPECT_EQ(kept.signals, (std::vector<std::string>{"next:answer", "completed"}));
    EXPECT_EQ(request->State(), HttpRequestState::Succeeded);
}

TEST(HttpClientFaults, DisposingTheLastObserverInFlightLeavesTheClientUsable) {
    LoopbackServer server;
    std::atomic<bool> release{false};
    server.Handle("/slow", [&](const httplib::Request& req, httplib::Response& res) {
        server.Record(req);
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        res.set_content("answer", "text/plain");
    });
    server.Echo("/echo");
    HttpClient client;
    SignalLog disposed, next;
    auto request = client.Post(server.Url("/slow"), "x");
    auto subscription = request->Subscribe(disposed.Observer());
    ASSERT_TRUE(PumpUntil(client, [&] { return server.ReceivedCount() == 1; }));
    subscription.Dispose();
    release = true;
    ASSERT_TRUE(PumpUntil(client, [&] { return request->IsDone(); }));
    auto after = client.Post(server.Url("/echo"), "again");
    after->Subscribe(next.Observer());
    ASSERT_TRUE(PumpUntil(client, [&] { return after->IsDone(); }));
    EXPECT_TRUE(disposed.signals.empty());
    EXPECT_EQ(next.signals, (std::vector<std::string>{"next:echo:again", "completed"}));
    EXPECT_EQ(client.PendingCount(), 0u);
}

// Every way the endpoint can fail: each failed batch keeps its reports, the queue file stays within
// its bound, and once the endpoint is back exactly the queued reports arrive, in order.
TEST(AnalyticsFaults, AnEndpointDownInEachWayLosesNothingQueuedAndKeepsTheFileBounded) {
    struct Case {
        const char* name;
        Fault fault;
        HttpHeaders headers;
    };
    const std::vector<Case> cases{
        {"5xx", Fault::Status503, {}},
        {"time-out", Fault::Hang, {}},
        {"answer over the size cap", Fault::HugeAnswer, {}},
        {"header with CR/LF", Fault::Up, {{"X-Key", "a\r\nX-Injected: 1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataDir dir;
        FaultyCollector collector;
        collector.fault = c.fault;
        HttpClient http({.totalTimeoutMs = 300, .maxResponseBytes = 1024});
        const std::size_t bound = 600;
        AnalyticsClientDef def{.dataDirectory = dir.path,
                               .endpoint = collector.server.Url("/collect"),
                               .headers = c.headers,
                               .maxQueueBytes = bound,
                               .batchSize = 3,
                               .firstRetrySeconds = 1,
                               .maxRetrySeconds = 2};
        constexpr int reports = 12;
        double now = 0;
        {
            AnalyticsClient client(def, &http);
            for (int i = 0; i < reports; ++i) {
                client.GameStarted("Level" + std::to_string(i));
                Drive(client, http, now += 1);
                ASSERT_LE(client.QueuedBytes(), bound);
                ASSERT_EQ(std::filesystem::file_size(AnalyticsClient::QueueFile(dir.path)), client.QueuedBytes());
            }
            EXPECT_GT(client.ConsecutiveFailures(), 1);
            EXPECT_EQ(client.DroppedCount() + client.QueuedCount(), static_cast<std::uint64_t>(reports));
        }
        const std::vector<std::uint64_t> queued = QueuedSeqs(dir.path);
        ASSERT_FALSE(queued.empty());
        EXPECT_EQ(queued.back(), static_cast<std::uint64_t>(reports));  // the newest are the ones kept
        for (std::size_t i = 1; i < queued.size(); ++i) EXPECT_EQ(queued[i], queued[i - 1] + 1);
        if (c.fault != Fault::HugeAnswer) {
            EXPECT_TRUE(collector.Accepted().empty());
        }
        if (!c.headers.empty()) {
            EXPECT_EQ(collector.server.ReceivedCount(), 0u);  // a request with a bad header never leaves
        }

        // The endpoint comes back (the bad header is a configuration fault, fixed at the restart).
        collector.fault = Fault::Up;
        def.headers.clear();
        AnalyticsClient client(def, &http);
        for (int frame = 0; frame < 20 && client.QueuedCount() > 0; ++frame) Drive(client, http, now += 3);
        EXPECT_EQ(client.QueuedCount(), 0u);
        std::vector<std::uint64_t> accepted = collector.Accepted();
        // An oversized answer means the client never saw the 2xx: those reports are sent again,
        // duplicated on the server but never lost. The last sends are exactly the queue, in order.
        ASSERT_GE(accepted.size(), queued.size());
        accepted.erase(accepted.begin(), accepted.end() - static_cast<std::ptrdiff_t>(queued.size()));
        EXPECT_EQ(accepted, queued);
    }
}

TEST(AnalyticsFaults, DestroyingTheSenderWithABatchInFlightKeepsTheReportsForTheNextRun) {
    DataDir dir;
    FaultyCollector collector;
    collector.fault = Fault::Hang;
    HttpClient http({.totalTimeoutMs = 2000});
    const AnalyticsClientDef def{.dataDirectory = dir.path, .endpoint = collector.server.Url("/collect")};
    {
        AnalyticsClient client(def, &http);
        client.GameStarted("Level0");
        client.GameFinished(true, 10, "Level0", std::nullopt);
        client.Update(0);
        ASSERT_TRUE(client.Sending());
        ASSERT_TRUE(PumpUntil(http, [&] { return collector.server.ReceivedCount() == 1; }));
    }
    // The cancelled batch must not call back into the destroyed sender.
    collector.fault = Fault::Up;
    for (int i = 0; i < 50; ++i) http.Pump();
    EXPECT_EQ(http.PendingCount(), 0u);
    EXPECT_EQ(QueuedSeqs(dir.path), (std::vector<std::uint64_t>{1, 2}));

    AnalyticsClient restarted(def, &http);
    EXPECT_EQ(restarted.QueuedCount(), 2u);
    Drive(restarted, http, 0);
    EXPECT_EQ(restarted.QueuedCount(), 0u);
    EXPECT_EQ(collector.Accepted(), (std::vector<std::uint64_t>{1, 2}));
}
