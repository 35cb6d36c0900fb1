/*
 * Checks the observable form of an HTTP POST from subscription to its last signal. Each test
 * builds a request, subscribes a StreamLog, then pumps the client or steps the runtime, because
 * the log fills while those run. The log's ended flag stops the wait, and the recorded strings are
 * compared as a whole, so a missing, extra or misplaced signal fails the test.
 */
#include <gtest/gtest.h>

#include "LoopbackServer.h"
#include "engine/core/Runtime.h"
#include "engine/services/ObservableHttp.h"

using namespace Engine;
using TestSupport::LoopbackServer;
using TestSupport::PumpUntil;

namespace {
// Records a stream's signals; errors are rethrown to read their HttpError.
struct StreamLog {
    std::vector<std::string> signals;
    bool ended = false;
    // The callbacks capture this, so the log must stay at its address and outlive the
    // subscription.
    Rx::Observer<std::string> Observer() {
        return {[this](const std::string& v) { signals.push_back("next:" + v); },
                [this](std::exception_ptr e) {
                    ended = true;
                    try {
                        std::rethrow_exception(e);
                    } catch (const HttpError& error) {
                        signals.push_back("error:" + std::to_string(error.StatusCode()));
                    } catch (...) {
                        signals.push_back("error:other");
                    }
                },
                [this] {
                    ended = true;
                    signals.push_back("completed");
                }};
    }
};
}  // namespace

TEST(ObservableHttp, EachSubscriptionSendsItsOwnRequestAndGetsBodyThenCompletion) {
    LoopbackServer server;
    server.Echo("/echo");
    HttpClient client;
    auto post = Rx::HttpPost(client, server.Url("/echo"), "0", {{"X-A", "1"}});
    EXPECT_EQ(server.ReceivedCount(), 0u);  // nothing goes out before a subscription
    StreamLog a, b;
    post.Subscribe(a.Observer());
    post.Subscribe(b.Observer());
    ASSERT_TRUE(PumpUntil(client, [&] { return a.ended && b.ended; }));
    // The server answers "0" with "echo:0" and the log puts "next:" before it.
    EXPECT_EQ(a.signals, (std::vector<std::string>{"next:echo:0", "completed"}));
    EXPECT_EQ(b.signals, a.signals);
    const auto received = server.Received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].body, "0");
    EXPECT_EQ(received[0].headers.find("X-A")->second, "1");
}

TEST(ObservableHttp, AFailureIsTheHttpErrorAloneAndDisposingCancels) {
    LoopbackServer server;
    server.Answer("/fail", 500, "no");
    server.Hang("/hang");
    HttpClient client;
    StreamLog failed;
    Rx::HttpPost(client, server.Url("/fail"), "x").Subscribe(failed.Observer());
    ASSERT_TRUE(PumpUntil(client, [&] { return failed.ended; }));
    // A single entry shows that the "no" body of the 500 answer is not delivered as a next signal.
    EXPECT_EQ(failed.signals, std::vector<std::string>{"error:500"});

    StreamLog disposed;
    auto subscription = Rx::HttpPost(client, server.Url("/hang"), "x").Subscribe(disposed.Observer());
    // The /fail request was the first, so a count of 2 means the hanging request has reached the
    // server before it is disposed.
    ASSERT_TRUE(PumpUntil(client, [&] { return server.ReceivedCount() == 2; }));
    subscription.Dispose();
    EXPECT_EQ(client.PendingCount(), 0u);
    // Gives a late signal from the cancelled request the chance to show up.
    for (int i = 0; i < 10; ++i) client.Pump();
    EXPECT_TRUE(disposed.signals.empty());
}

TEST(ObservableHttp, TheRuntimeFormFindsTheClientWhenSubscribed) {
    LoopbackServer server;
    server.Echo("/echo");
    auto post = Rx::HttpPost(server.Url("/echo"), "late");
    {
        Runtime bare;
        // Building the observable needed no runtime; subscribing does, and this one has no
        // HttpClient module.
        EXPECT_THROW(post.Subscribe(StreamLog{}.Observer()), EngineError);
    }
    Runtime runtime;
    runtime.AddModule(std::make_unique<HttpClient>());
    StreamLog log;
    post.Subscribe(log.Observer());
    // The limit turns a lost answer into a failed comparison instead of an endless loop.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!log.ended && std::chrono::steady_clock::now() < until) {
        runtime.Step(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(log.signals, (std::vector<std::string>{"next:echo:late", "completed"}));
}
