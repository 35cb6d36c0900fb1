#pragma once
// HttpClient: HTTP POST pumped from the frame loop on the main thread, over libcurl's multi interface on
// the desktop and the browser's fetch in the browser build (the transport is chosen at build time).
// No thread is created and every callback runs inside Pump(), which never waits on the network.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/core/Runtime.h"

namespace Engine {

class HttpClient;
namespace detail {
class HttpTransport;
}

/// What went wrong with a request.
enum class HttpErrorKind {
    InvalidRequest,  // refused before sending: bad URL, CR or LF in a header
    Status,          // the server answered with a status of 400 or more
    Connect,         // no connection: refused, unreachable, name not resolved
    Timeout,         // the connect or total time-out passed
    TooLarge,        // the response body went over the size cap
    Tls,             // TLS handshake or certificate verification failed
    Transport,       // any other transfer failure
};

/// The printable name of an error kind ("status", "timeout", ...).
std::string_view HttpErrorKindName(HttpErrorKind kind);

/// The error a failed request signals; also usable as an exception.
class HttpError : public EngineError {
public:
    HttpError(HttpErrorKind kind, std::string url, std::string message, long status = 0,
              std::string body = {});
    HttpErrorKind Kind() const { return kind_; }
    /// The HTTP status for Status errors, else 0.
    long StatusCode() const { return status_; }
    const std::string& Url() const { return url_; }
    /// The (capped) response body of a Status error, else empty.
    const std::string& Body() const { return body_; }

private:
    HttpErrorKind kind_;
    long status_;
    std::string url_;
    std::string body_;
};

/// Bytes moved so far; totals are 0 while unknown.
struct HttpProgress {
    std::uint64_t uploaded = 0;
    std::uint64_t uploadTotal = 0;
    std::uint64_t downloaded = 0;
    std::uint64_t downloadTotal = 0;
};

using HttpHeaders = std::map<std::string, std::string>;
using HttpProgressCallback = std::function<void(const HttpProgress&)>;

/// Receives the outcome of a request: onNext with the body then onCompleted, or onError alone.
struct HttpObserver {
    std::function<void(const std::string& body)> onNext;
    std::function<void(const HttpError& error)> onError;
    std::function<void()> onCompleted;
};

/// Where a request is in its life.
enum class HttpRequestState { Pending, Succeeded, Failed, Cancelled };

class HttpRequest;

/// One observer's registration. Dropping it keeps the observer; Dispose() removes it.
class HttpSubscription {
public:
    HttpSubscription() = default;
    /// Stops delivery to this observer; safe to call more than once and after the request is gone.
    void Dispose();
    bool IsDisposed() const;

private:
    friend class HttpRequest;
    HttpSubscription(std::weak_ptr<HttpRequest> request, std::uint64_t id);
    std::weak_ptr<HttpRequest> request_;
    std::uint64_t id_ = 0;
};

/// One POST. Its outcome is delivered once to every observer; an observer that subscribes after
/// the outcome was delivered receives it at once. The client keeps the request alive until done.
class HttpRequest : public std::enable_shared_from_this<HttpRequest> {
public:
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;
    ~HttpRequest();

    /// Adds an observer; every handler may be empty.
    HttpSubscription Subscribe(HttpObserver observer);
    /// Aborts the transfer; no observer receives anything afterwards. A request still under way
    /// when its client is destroyed ends cancelled the same way.
    void Cancel();
    HttpRequestState State() const { return state_; }
    /// True once the outcome has been delivered or the request was cancelled.
    bool IsDone() const { return state_ != HttpRequestState::Pending; }
    const std::string& Url() const { return url_; }
    /// The HTTP status of the answer once one arrived, else 0.
    long StatusCode() const { return status_; }

private:
    friend class HttpClient;
    friend class HttpSubscription;
    struct Outcome {
        std::optional<std::string> body;
        std::optional<HttpError> error;
    };

    HttpRequest(HttpClient& client, std::uint64_t id, std::string url, HttpProgressCallback progress);
    void Unsubscribe(std::uint64_t id);
    bool HasObserver(std::uint64_t id) const;
    void Deliver(Outcome outcome);
    void DeliverProgress(const HttpProgress& progress);

    HttpClient* client_;  // cleared when the client goes away first
    std::uint64_t id_;    // the transfer's number in the client's transport
    std::string url_;
    HttpProgressCallback progress_;
    std::vector<std::pair<std::uint64_t, HttpObserver>> observers_;
    std::uint64_t nextObserverId_ = 1;
    HttpRequestState state_ = HttpRequestState::Pending;
    long status_ = 0;
    std::optional<Outcome> outcome_;
};

/// Limits and defaults of a client.
struct HttpClientDef {
    long connectTimeoutMs = 10'000;
    /// The whole request, connecting included.
    long totalTimeoutMs = 30'000;
    /// Largest response body accepted, in bytes.
    std::size_t maxResponseBytes = 4u << 20;
    /// Sent unless the request names its own Content-Type.
    std::string defaultContentType = "text/plain; charset=utf-8";
    std::string userAgent = "Slicefall";
    /// Redirects followed (http and https only); 0 follows none. The browser follows none or its own
    /// limit (20), and a redirect it does not follow is a transport error (the page cannot read it).
    long maxRedirects = 0;
    /// A CA bundle to verify servers with instead of the system's; verification itself stays on.
    /// The browser verifies with its own roots and ignores this, and the userAgent too.
    std::string caBundleFile;
};

class HttpClient final : public RuntimeModule {
public:
    explicit HttpClient(HttpClientDef def = {});
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// The client module of the current runtime; throws EngineError when it has none.
    static HttpClient& Current();

    /// Starts a POST of `body` to `url` with extra header fields. An answer with a status of 400 or
    /// more is an error; any other answer delivers its body. Invalid requests are not sent: they
    /// fail with an InvalidRequest error, delivered by the next Pump() like any other outcome.
    std::shared_ptr<HttpRequest> Post(std::string url, std::string body, const HttpHeaders& headers = {},
                                      HttpProgressCallback progress = {});

    /// Moves transfers along without waiting and delivers progress and outcomes.
    void Pump();
    /// Requests not yet delivered.
    std::size_t PendingCount() const { return active_.size() + refused_.size(); }
    const HttpClientDef& Def() const { return def_; }
    /// Expires when this client is destroyed, so holders of a plain reference can tell.
    std::weak_ptr<const void> Liveness() const { return alive_; }

    void DeliverInput() override { Pump(); }

private:
    friend class HttpRequest;
    void Abort(HttpRequest& request);

    HttpClientDef def_;
    std::unique_ptr<detail::HttpTransport> transport_;
    std::uint64_t nextId_ = 1;
    std::vector<std::shared_ptr<HttpRequest>> active_;
    std::vector<std::pair<std::shared_ptr<HttpRequest>, HttpError>> refused_;
    bool pumping_ = false;
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace Engine
