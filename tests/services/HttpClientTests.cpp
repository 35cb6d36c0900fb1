/*
 * Drives HttpClient over real loopback sockets and checks what its observers are told: a body and
 * then completion, an error alone, or nothing after a cancel or dispose. A typical test registers
 * a handler on the server, posts, subscribes, pumps the client until a condition holds, and then
 * compares the logged signals with the expected ones and, where it matters, with what the server
 * recorded. Two small raw-socket helpers cover a refused connection and the exact bytes of a
 * request head. The last test leaves the pumping to the runtime's frame step.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "LoopbackServer.h"
#include "engine/core/Runtime.h"

using namespace Engine;
using TestSupport::LoopbackServer;
using TestSupport::PumpUntil;
using TestSupport::SignalLog;

namespace {

// A loopback port that is bound but never listens, so connecting to it is refused.
class RefusingPort {
public:
    RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port; getsockname then reads back which one it
        // took, so tests running side by side do not collide.
        addr.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    // The socket is held open for the object's whole life, which keeps the port reserved: nobody
    // else can bind it and start answering.
    ~RefusingPort() { ::close(fd_); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/x"; }

private:
    int fd_;
    int port_ = 0;
};

// Accepts one connection and keeps the raw request head, for what a parsing server would hide.
class RawCapture {
public:
    RawCapture() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(fd_, 1);
        const timeval bound{10, 0};  // a client that never comes must not hang the test
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        // The thread starts in the constructor body, when all members already exist, including the
        // mutex and head_ declared after it. bound is copied because the constructor's local is
        // gone before the thread finishes.
        thread_ = std::thread([this, bound] {
            const int c = ::accept(fd_, nullptr, nullptr);
            // When the accept times out the thread just ends and head_ stays empty.
            if (c < 0) return;
            ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
            std::string text;
            char buf[4096];
            // The head may arrive in several pieces, and the blank line that ends it may be split
            // between two of them, so the search runs over all the text gathered so far.
            while (text.find("\r\n\r\n") == std::string::npos) {
                const auto n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                text.append(buf, static_cast<std::size_t>(n));
            }
            // Content-Length matches the two bytes of "ok", and Connection: close tells the client
            // not to reuse a connection that is closed right after.
            const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
            ::send(c, answer.data(), answer.size(), 0);
            ::close(c);
            std::lock_guard lock(mutex_);
            // Adding 2 keeps the CRLF that ends the last header line and drops the blank line,
            // along with any body bytes that were read with the head.
            head_ = text.substr(0, text.find("\r\n\r\n") + 2);
        });
    }
    ~RawCapture() {
        // Joining comes before closing because the thread still uses fd_; the receive time-outs
        // bound the wait when no client sends anything.
        thread_.join();
        ::close(fd_);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/raw"; }
    std::string Head() {
        std::lock_guard lock(mutex_);
        return head_;
    }

private:
    int fd_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::string head_;
};

// GoogleTest builds a new fixture for each test, so handlers and recorded requests do not carry
// over. Members are destroyed in reverse order: the client goes first, while the server it may
// still be talking to is alive.
struct HttpClientTest : ::testing::Test {
    LoopbackServer server;
    HttpClient client;
};

}  // namespace

TEST_F(HttpClientTest, BodyBytesAndExtraHeadersArriveAndTheBodyComesBackThenCompletion) {
    server.Echo("/echo");
    // The explicit length is needed: built from the literal alone, the string would end at the NUL
    // and hold only "a".
    const std::string body("a\0b\xff", 4);  // bytes pass through untouched, NUL included
    SignalLog log;
    auto request = client.Post(server.Url("/echo"), body, {{"X-Game", "Slicefall"}});
    request->Subscribe(log.Observer());
    ASSERT_TRUE(PumpUntil(client, [&] { return request->IsDone(); }));

    EXPECT_EQ(log.signals, (std::vector<std::string>{"next:echo:" + body, "completed"}));
    EXPECT_EQ(request->State(), HttpRequestState::Succeeded);
    EXPECT_EQ(request->StatusCode(), 200);
    const auto received = server.Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].body, body);
    EXPECT_EQ(received[0].headers.find("X-Game")->second, "Slicefall");
    // The caller named no content type, so this is the client's default.
    EXPECT_EQ(received[0].headers.find("Content-Type")->second, "text/plain; charset=utf-8");
}

TEST(HttpClientWire, AnEmptyHeaderValueIsSentAndNo100ContinueIsAskedFor) {
    RawCapture capture;
    HttpClient client;
    // The body is 2 << 20 = 2,097,152 bytes, large enough that libcurl would by default send
    // "Expect: 100-continue" and wait for a go-ahead. The empty value is a special case too:
    // libcurl takes a custom header written as "Name:" with nothing after it as an order to remove
    // that header. Only the head is checked here, not how the request ends.
    auto request = client.Post(capture.Url(), std::string(2u << 20, 'x'), {{"X-Empty", ""}});
    ASSERT_TRUE(PumpUntil(client, [&] { return request->IsDone(); }));
    const std::string head = capture.Head();
    // The leading CRLF ties the match to the start of a header line.
    EXPECT_NE(head.find("\r\nX-Empty:"), std::string::npos) << head;
    EXPECT_EQ(head.find("Expect:"), std::string::npos) << head;
}

TEST_F(HttpClientTest, ACallerContentTypeReplacesTheDefault) {
    server.Echo("/echo");
    auto request = client.Post(server.Url("/echo"), "{}", {{"content-type", "application/json"}});
    ASSERT_TRUE(PumpUntil(client, [&] { return request->IsDone(); }));
    const auto received = server.Received();
    ASSERT_EQ(received.size(), 1u);
    // httplib keeps headers in a multimap that ignores case, so a count of 1 shows that the
    // lower-case name replaced the default instead of being sent next to it.
    EXPECT_EQ(received[0].headers.count("Content-Type"), 1u);
    EXPECT_EQ(received[0].headers.find("Content-Type")->second, "application/json");
}

TEST_F(HttpClientTest, EverySubscriberGetsTheBodyAndALateOneGetsTheStoredOutcome) {
    server.Echo("/echo");
    SignalLog first, second, late;
    auto request = client.Post(server.Url("/echo"), "hi");
    request->Subscribe(first.Observer());
    request->Subscribe(second.Observer());
    ASSERT_TRUE(PumpUntil(client, [&] { return request->IsDone(); }));
    // Nothing pumps the client after this line, so the stored body and completion have to be
    // delivered from within Subscribe itself.
    request->Subscribe(late.Observer());

    const std::vector<std::string> expected{"next:echo:hi", "completed"};
    EXPECT_EQ(first.signals, expected);
    EXPECT_EQ(second.signals, expected);
    EXPECT_EQ(late.signals, expected);
    EXPECT_EQ(server.ReceivedCount(), 1u);  // one request, however many subscribers
}

TEST_F(HttpClientTest, FailuresReachSubscribersAsTheErrorAlone) {
    server.Answer("/fail", 500, "boom");
    RefusingPort refusing;
    struct Case {
        std::string name;
        std::string url;
        std::string expected;
        long status;
    };
    // The status is 0 where no HTTP response was ever received; only the server error has a code
    // to report.
    const std::vector<Case> cases{
        {"server error", server.Url("/fail"), "error:status", 500},
        {"refused connection", refusing.Url(), "error:connect", 0},
        // A plain-HTTP server cannot complete a TLS handshake.
        {"TLS failure", "https://127.0.0.1:" + std::to_string(server.Port()) + "/fail", "error:tls", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SignalLog first, second;
        auto request = client.Post(c.url, "x");
        request->Subscribe(first.Observer());
        request->Subscribe(second.Observer());
        ASSERT_TRUE(PumpUntil(client, [&] { return request->IsDone(); }));
        EXPECT_EQ(first.signals, std::vector<std::string>{c.expected});
        EXPECT_EQ(second.signals, std::vector<std::string>{c.expected});
        EXPECT_EQ(first.lastStatus, c.status);
        // The message must contain the URL, so that a logged failure can be traced to its request.
        EXPECT_NE(first.lastError.find(c.url), std::string::npos) << first.lastError;
        EXPECT_EQ(request->State(), HttpRequestState::Failed);
    }
}

TEST_F(HttpClientTest, AStatusBelow400DeliversTheBodyAndFrom400OnIsAStatusErrorWithTheCode) {
    struct Case {
        int status;
        std::string body;  // what the server answers with
        std::vector<std::string> expected;
    };
    // The cases sit on both sides of the limit: 399 still delivers its body, 400 is already an
    // error. The 204 case shows that an empty body is still delivered as a value, logged as a bare
    // "next:", before completion.
    const std::vector<Case> cases{
        {200, "fine", {"next:fine", "completed"}},
        {204, "", {"next:", "completed"}},
        {399, "odd", {"next:odd", "completed"}},
        {400, "bad", {"error:status"}},
        {404, "none", {"error:status"}},
        {500, "boom", {"error:status"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Each case gets a path of its own, such as /status404, because httplib uses the first
        // handler that matches and a second one on the same path would not be reached.
        const std::string path = "/status" + std::to_string(c.status);
        server.Answer(path, c.status, c.body);
        SignalLog log;
        auto request = client.Post(server.Url(path), "x");
        request->Subscribe(log.Observer());
        ASSERT_TRUE(PumpUntil(client, [&] { return request->IsDone(); }));
        EXPECT_EQ(log.signals, c.expected);
        EXPECT_EQ(request->StatusCode(), c.status);
        const bool failed = c.status >= 400;
        // lastStatus is written only by the error callback, so after a success it still has its
        // initial 0, even though the request itself reports 200, 204 or 399.
        EXPECT_EQ(log.lastStatus, failed ? c.status : 0);
        if (failed) EXPECT_NE(log.lastError.find(std::to_string(c.status)), std::string::npos) << log.lastError;
    }
}

TEST_F(HttpClientTest, AStatusErrorCarriesTheResponseBody) {
    server.Answer("/fail", 503, "try later");
    std::optional<HttpError> error;
    auto request = client.Post(server.Url("/fail"), "x");
    // The observer's callbacks are, in order, value, error and completion; only the error one is
    // filled in here.
    request->Subscribe({{}, [&](const HttpError& e) { error = e; }, {}});
    ASSERT_TRUE(PumpUntil(client, [&] { return request->IsDone(); }));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->Kind(), HttpErrorKind::Status);
    EXPECT_EQ(error->StatusCode(), 503);
    EXPECT_EQ(error->Body(), "try later");
}

TEST_F(HttpClientTest, DisposeBeforeTheResponseSuppressesDeliveryToThatSubscriberOnly) {
    server.Echo("/echo");
    SignalLog disposed, kept;
    auto request = client.Post(server.Url("/echo"), "hi");
    auto subscription = request->Subscribe(disposed.Observer());
    // The returned subscription is dropped at once, yet this observer still gets its signals:
    // letting go of the handle does not unsubscribe, only Dispose does.
    request->Subscribe(kept.Observer());
    subscription.Dispose();
    EXPECT_TRUE(subscription.IsDisposed());
    ASSERT_TRUE(PumpUntil(client, [&] { return request->IsDone(); }));
    EXPECT_TRUE(disposed.signals.empty());
    EXPECT_EQ(kept.signals, (std::vector<std::string>{"next:echo:hi", "completed"}));
}

TEST_F(HttpClientTest, CancelStopsTheTransferAndAllDelivery) {
    server.Hang("/hang");
    SignalLog log;
    auto request = client.Post(server.Url("/hang"), "hi");
    request->Subscribe(log.Observer());
    // Waiting until the server has recorded the request makes sure that Cancel meets a transfer
    // under way and not one still to be sent.
    ASSERT_TRUE(PumpUntil(client, [&] { return server.ReceivedCount() == 1; }));
    request->Cancel();
    EXPECT_EQ(request->State(), HttpRequestState::Cancelled);
    // The count falls as part of Cancel, with no pump in between.
    EXPECT_EQ(client.PendingCount(), 0u);
    // Gives a stray signal several chances to show up. The second Subscribe then checks that a
    // cancelled request has no outcome to hand to a late observer either.
    for (int i = 0; i < 20; ++i) client.Pump();
    request->Subscribe(log.Observer());
    EXPECT_TRUE(log.signals.empty());
}

TEST_F(HttpClientTest, ADisposedSubscriptionSurvivesItsRequest) {
    HttpSubscription subscription;
    {
        server.Echo("/echo");
        auto request = client.Post(server.Url("/echo"), "hi");
        // All three callbacks are empty, and the successful delivery has to cope with that.
        subscription = request->Subscribe({});
        ASSERT_TRUE(PumpUntil(client, [&] { return request->IsDone(); }));
    }
    EXPECT_TRUE(subscription.IsDisposed());
    subscription.Dispose();  // the request is gone; nothing to touch
}

TEST(HttpClientLimits, TimeOutAndOversizedBodyAreErrors) {
    LoopbackServer server;
    server.Hang("/hang");
    server.Answer("/big", 200, std::string(2000, 'b'));
    server.Answer("/fits", 200, std::string(1000, 'b'));
    // Both limits apply to every case. The body of exactly 1000 bytes passes, so the cap is
    // inclusive, while 2000 bytes is refused.
    HttpClient client({.totalTimeoutMs = 200, .maxResponseBytes = 1000});
    struct Case {
        std::string path;
        std::string expected;
    };
    for (const auto& c : std::vector<Case>{{"/hang", "error:timeout"},
                                           {"/big", "error:too large"},
                                           {"/fits", "next:" + std::string(1000, 'b')}}) {
        SCOPED_TRACE(c.path);
        SignalLog log;
        auto request = client.Post(server.Url(c.path), "x");
        request->Subscribe(log.Observer());
        ASSERT_TRUE(PumpUntil(client, [&] { return request->IsDone(); }));
        ASSERT_FALSE(log.signals.empty());
        // Only the first signal is compared, since a success is followed by "completed" and an
        // error by nothing.
        EXPECT_EQ(log.signals[0], c.expected);
    }
}

// A limit of zero or below makes the constructor throw, so such a client never comes to exist.
TEST(HttpClientLimits, NonsenseLimitsAreRefused) {
    EXPECT_THROW(HttpClient({.connectTimeoutMs = 0}), EngineError);
    EXPECT_THROW(HttpClient({.totalTimeoutMs = -1}), EngineError);
    EXPECT_THROW(HttpClient({.maxResponseBytes = 0}), EngineError);
}

TEST_F(HttpClientTest, InvalidRequestsAreRefusedWithAnErrorAndNeverSent) {
    server.Echo("/echo");
    struct Case {
        std::string name;
        std::string url;
        HttpHeaders headers;
    };
    // A line break would end the header early and turn the rest of the value into a header of its
    // own. A colon in the name moves the point where the name ends: "X-A: b" with the value "v"
    // would be read as X-A with the value "b: v".
    const std::vector<Case> cases{
        {"CR in a value", server.Url("/echo"), {{"X-A", "v\r\nX-Injected: 1"}}},
        {"LF in a value", server.Url("/echo"), {{"X-A", "v\nX-Injected: 1"}}},
        {"CR in a name", server.Url("/echo"), {{"X-\rA", "v"}}},
        {"LF in a name", server.Url("/echo"), {{"X-\nA", "v"}}},
        {"colon in a name", server.Url("/echo"), {{"X-A: b", "v"}}},
        {"empty name", server.Url("/echo"), {{"", "v"}}},
        {"not http", "file:///etc/passwd", {}},
        {"line break in the URL", server.Url("/echo\r\nX-Injected: 1"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SignalLog log;
        auto request = client.Post(c.url, "x", c.headers);
        request->Subscribe(log.Observer());
        EXPECT_TRUE(log.signals.empty());  // signals come from the frame loop, never from Post itself
        // One pump is enough, as there is no transfer to wait for.
        client.Pump();
        EXPECT_EQ(log.signals, std::vector<std::string>{"error:invalid request"});
    }
    client.Pump();
    EXPECT_EQ(server.ReceivedCount(), 0u);
}

TEST_F(HttpClientTest, ObserversMayPostCancelAndDisposeFromInsideADelivery) {
    server.Echo("/echo");
    SignalLog second;
    std::shared_ptr<HttpRequest> followUp;
    auto request = client.Post(server.Url("/echo"), "one");
    // Declared before the first observer, which captures it by reference, and filled in only after
    // that observer is registered. By the time a pump delivers the body it refers to the second
    // observer, which is next in line.
    HttpSubscription secondSubscription;
    request->Subscribe({[&](const std::string&) {
                            secondSubscription.Dispose();
                            followUp = client.Post(server.Url("/echo"), "two");
                        },
                        {}, {}});
    secondSubscription = request->Subscribe(second.Observer());
    // followUp is null until the first delivery has posted it, so the condition tests the pointer
    // before asking for its state.
    ASSERT_TRUE(PumpUntil(client, [&] { return followUp && followUp->IsDone(); }));
    EXPECT_TRUE(second.signals.empty());
    EXPECT_EQ(followUp->State(), HttpRequestState::Succeeded);

    // Cancelling from the first observer's value handler stops the rest of that delivery.
    SignalLog after;
    auto third = client.Post(server.Url("/echo"), "three");
    third->Subscribe({[&](const std::string&) { third->Cancel(); }, {}, {}});
    third->Subscribe(after.Observer());
    ASSERT_TRUE(PumpUntil(client, [&] { return third->IsDone(); }));
    EXPECT_TRUE(after.signals.empty());
}

TEST_F(HttpClientTest, ProgressIsReportedFromThePump) {
    server.Echo("/echo");
    std::vector<HttpProgress> seen;
    auto request = client.Post(server.Url("/echo"), std::string(5000, 'p'), {},
                               [&](const HttpProgress& p) { seen.push_back(p); });
    ASSERT_TRUE(PumpUntil(client, [&] { return request->IsDone(); }));
    ASSERT_FALSE(seen.empty());
    EXPECT_LE(seen.back().uploaded, 5000u);
    // One report with the full total is enough: libcurl gives 0 for a total it does not know yet,
    // so early reports may lack it.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const HttpProgress& p) { return p.uploadTotal == 5000; }));
}

TEST(HttpClientShutdown, DestroyingTheClientCancelsWhatIsUnderWay) {
    LoopbackServer server;
    server.Hang("/hang");
    SignalLog log;
    // Declared outside the block, so the request and the log outlive the client and can be
    // examined after it is destroyed.
    std::shared_ptr<HttpRequest> request;
    {
        HttpClient client;
        request = client.Post(server.Url("/hang"), "x");
        request->Subscribe(log.Observer());
        ASSERT_TRUE(PumpUntil(client, [&] { return server.ReceivedCount() == 1; }));
    }
    EXPECT_EQ(request->State(), HttpRequestState::Cancelled);
    request->Cancel();  // the client is gone; this must not reach it
    EXPECT_TRUE(log.signals.empty());
}

TEST(HttpClientModule, TheFrameLoopPumpsAndDeliversOnTheMainThread) {
    LoopbackServer server;
    server.Echo("/echo");
    Runtime runtime;
    EXPECT_THROW(HttpClient::Current(), EngineError);
    // The runtime takes ownership of the client, and from here on HttpClient::Current finds it;
    // the line before shows that it throws when there is none.
    auto& client = runtime.AddModule(std::make_unique<HttpClient>());
    EXPECT_EQ(&HttpClient::Current(), &client);

    const auto mainThread = std::this_thread::get_id();
    std::vector<std::string> got;
    bool onMainThread = false;
    auto request = client.Post(server.Url("/echo"), "frame");
    request->Subscribe({[&](const std::string& body) {
                            got.push_back(body);
                            onMainThread = std::this_thread::get_id() == mainThread;
                        },
                        {}, {}});
    // The loop gives up after ten seconds, and the check on got then fails instead of the test
    // hanging.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!request->IsDone() && std::chrono::steady_clock::now() < until) {
        // No one calls Pump here: the request can finish only if stepping the runtime pumps its
        // modules.
        runtime.Step(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(got, std::vector<std::string>{"echo:frame"});
    // The flag starts as false, so it also fails when the handler never ran.
    EXPECT_TRUE(onMainThread);
}
