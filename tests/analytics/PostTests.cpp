/*
 * Sends real HTTP requests from Post to a loopback server inside the test process. Process hands
 * the request to the runtime's HTTP client, and nothing is delivered until the test pumps that
 * client, so a test can dispose or destroy the operation in between. Subscribers turn what they
 * hear into text lines, which are compared along with what the server received. The closing tests
 * cover a missing client and a missing header dictionary, which throw instead of signalling.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/services/HttpClient.h"
#include "game/services/Post.h"
#include "services/LoopbackServer.h"

using TarnFramework::Network::Post;
using TestSupport::LoopbackServer;
using TestSupport::PumpUntil;

namespace {

// Every signal a subscriber of an operation hears, in order; errors by their HTTP kind.
struct Signals {
    std::vector<std::string> seen;
    // The callbacks write into this object through its address, so it must outlive the operation's
    // deliveries.
    Engine::Rx::Observer<std::string> Observer() {
        return {[this](const std::string& v) { seen.push_back("next:" + v); },
                [this](std::exception_ptr e) {
                    try {
                        std::rethrow_exception(e);
                    } catch (const Engine::HttpError& error) {
                        // A kind name follows the prefix, as in "error:status" for a 500 answer or
                        // "error:connect" for a refused connection.
                        seen.push_back("error:" + std::string(Engine::HttpErrorKindName(error.Kind())));
                    } catch (...) {
                        seen.push_back("error:other");
                    }
                },
                [this] { seen.push_back("completed"); }};
    }
};

std::shared_ptr<Engine::HttpHeaders> NoHeaders() { return std::make_shared<Engine::HttpHeaders>(); }

// A runtime whose HTTP client Post finds, pumped directly by the tests.
class PostFixture : public ::testing::Test {
protected:
    // The runtime is declared before the client reference, so it is already constructed when the
    // module is added here. The runtime takes ownership and the reference stays valid for as long
    // as it lives.
    PostFixture() : client(runtime.AddModule(std::make_unique<Engine::HttpClient>())) {}

    /// Pumps until every request has been answered.
    bool Settle() { return PumpUntil(client, [this] { return client.PendingCount() == 0; }); }

    Engine::Runtime runtime;
    Engine::HttpClient& client;
    LoopbackServer server;
};

}  // namespace

TEST_F(PostFixture, BodyAndExtraHeadersArriveAndTheResponseIsOneValueWithoutCompletion) {
    server.Echo("/echo");
    // The text holds two-byte and three-byte UTF-8 characters as well as quotes, so a conversion
    // or a length counted in characters would change what arrives.
    const std::string body = "caf\xC3\xA9 \xE2\x98\x83 {\"score\": 3}";
    auto headers = std::make_shared<Engine::HttpHeaders>(Engine::HttpHeaders{{"X-Game", "slicefall"}});
    Post post(server.Url("/echo"), body, headers);
    // The dictionary is the caller's own: a header added before the request goes out is sent with it.
    (*headers)["X-Level"] = "Level4";
    EXPECT_EQ(&post.Headers(), headers.get());
    Signals a, b;
    post.Subscribe(a.Observer());
    post.Subscribe(b.Observer());
    post.Process();
    ASSERT_TRUE(Settle());
    // A response is a single next without "completed", so the operation stays open for another
    // Process.
    EXPECT_EQ(a.seen, (std::vector<std::string>{"next:echo:" + body}));
    EXPECT_EQ(b.seen, a.seen);
    const auto received = server.Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].body, body);
    EXPECT_EQ(received[0].headers.find("X-Game")->second, "slicefall");
    EXPECT_EQ(received[0].headers.find("X-Level")->second, "Level4");
}

TEST_F(PostFixture, TheUrlOnlyFormSendsTheOneByteBodyZero) {
    server.Echo("/zero");
    Post post(server.Url("/zero"));
    // The text form writes the class name with dots and ends with the full address.
    EXPECT_EQ(post.ToString(), "HttpRequest: TarnFramework.Network.Post - url: " + server.Url("/zero"));
    EXPECT_TRUE(post.Headers().empty());
    Signals s;
    post.Subscribe(s.Observer());
    post.Process();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(server.ReceivedCount(), 1u);
    // The body is the character '0', one byte long, and not an empty body or a zero byte.
    EXPECT_EQ(server.Received()[0].body, std::string("0", 1));
    EXPECT_EQ(server.Received()[0].headers.count("X-Game"), 0u);
    EXPECT_EQ(s.seen, (std::vector<std::string>{"next:echo:0"}));
}

TEST_F(PostFixture, ASecondProcessSendsAnotherRequestToTheSameSubscribers) {
    server.Echo("/echo");
    Post post(server.Url("/echo"), "x", NoHeaders());
    Signals s;
    post.Subscribe(s.Observer());
    post.Process();
    ASSERT_TRUE(Settle());
    // The first response did not close the stream, so the same subscriber gets a second value
    // without subscribing again.
    post.Process();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(s.seen, (std::vector<std::string>{"next:echo:x", "next:echo:x"}));
    EXPECT_EQ(server.ReceivedCount(), 2u);
}

TEST_F(PostFixture, FailuresReachSubscribersAsTheErrorAlone) {
    server.Answer("/fail", 500, "broken");
    std::string refusedUrl;
    {
        // The server is created just to obtain a port, and its destruction at the end of the block
        // frees that port so that connecting is refused.
        LoopbackServer gone;
        refusedUrl = gone.Url("/nothing");
    }  // nobody listens on that port any more
    struct Case {
        std::string name, url, expected;
    };
    for (const Case& c : {Case{"status 500", server.Url("/fail"), "error:status"},
                          Case{"refused", refusedUrl, "error:connect"}}) {
        SCOPED_TRACE(c.name);
        Post post(c.url, "x", NoHeaders());
        Signals s;
        post.Subscribe(s.Observer());
        post.Process();
        ASSERT_TRUE(Settle());
        EXPECT_EQ(s.seen, (std::vector<std::string>{c.expected}));

        // The error closed the operation: a later request delivers nothing, a late subscriber hears the error.
        post.Process();
        ASSERT_TRUE(Settle());
        EXPECT_EQ(s.seen, (std::vector<std::string>{c.expected}));
        Signals late;
        post.Subscribe(late.Observer());
        EXPECT_EQ(late.seen, (std::vector<std::string>{c.expected}));
    }
}

TEST_F(PostFixture, AHeaderWithALineBreakIsRefusedWithAnErrorAndNeverSent) {
    server.Echo("/echo");
    // The line break would split the value into a second header. The refusal arrives as an error
    // signal and not as an exception from Process, and the server sees no request.
    Post post(server.Url("/echo"), "x", std::make_shared<Engine::HttpHeaders>(Engine::HttpHeaders{{"X-Bad", "a\r\nX-Injected: 1"}}));
    Signals s;
    post.Subscribe(s.Observer());
    post.Process();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(s.seen, (std::vector<std::string>{"error:invalid request"}));
    EXPECT_EQ(server.ReceivedCount(), 0u);
}

TEST_F(PostFixture, DisposeBeforeTheResponseSuppressesDelivery) {
    server.Echo("/echo");
    Post post(server.Url("/echo"), "x", NoHeaders());
    Signals s;
    post.Subscribe(s.Observer());
    post.Process();
    // Dispose comes after Process and before any pumping, so the request is already with the
    // client when its subscribers are released.
    post.Dispose();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(server.ReceivedCount(), 1u);  // the request still went out; only its result is dropped
    EXPECT_TRUE(s.seen.empty());
    EXPECT_TRUE(post.IsDisposed());
    // Subscribing after disposal throws, unlike subscribing after an error, which replays that
    // error.
    EXPECT_THROW(post.Subscribe(s.Observer()), Engine::EngineError);
}

TEST_F(PostFixture, AnOperationDestroyedBeforeItsResponseIsNotTouched) {
    server.Echo("/echo");
    Signals s;
    {
        // Held by pointer so that it is destroyed at the end of the block with its request still
        // pending. The recorder lives outside the block, so a stray delivery would be seen.
        auto post = std::make_unique<Post>(server.Url("/echo"), "x", NoHeaders());
        post->Subscribe(s.Observer());
        post->Process();
    }
    ASSERT_TRUE(Settle());
    EXPECT_EQ(server.ReceivedCount(), 1u);
    EXPECT_TRUE(s.seen.empty());
}

TEST(PostWithoutClient, ProcessWithoutAnHttpClientIsAClearError) {
    Engine::Runtime runtime;
    Post post("http://127.0.0.1:9/none");
    // Construction succeeds without a client, which is looked up when Process runs. The address is
    // not contacted.
    EXPECT_THROW(post.Process(), Engine::EngineError);
}

TEST(PostWithoutHeaders, AMissingHeaderDictionaryIsAClearErrorNamingTheField) {
    try {
        // The constructor itself throws, so the failure appears where the mistake is made and not
        // later at Process.
        Post post("http://127.0.0.1:9/none", "x", nullptr);
        FAIL() << "a Post without a header dictionary was made";
    } catch (const Engine::EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("field 'headers'"), std::string::npos) << e.what();
    }
}
