/*
 * Turns each POST into a shared request object and reports how it ended from inside Pump(), on the
 * caller's thread. Post() either parks a request that fails the checks in refused_ or starts it in
 * the transport and keeps it in active_. Pump() collects both kinds of ending, takes the requests
 * off those lists and only then runs progress callbacks and observers. Cancelling changes the
 * request's state first, and delivery checks that state again, so a request already collected by
 * Pump() can still be stopped. Client and request point at each other: the client owns by
 * shared_ptr, the request holds a plain pointer that the client's destructor clears.
 */
#include "engine/services/HttpClient.h"

#include "engine/services/HttpTransport.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace Engine {

namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// The sizes are compared first because std::equal gets no end for b and would read past it if b
// were shorter. The casts matter because std::tolower is undefined for negative values, which a
// plain char can hold.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// Returns why the request must not be sent, or nothing when it may go.
std::optional<std::string> RefusalReason(std::string_view url, const HttpHeaders& headers) {
    if (!StartsWithIgnoreCase(url, "http://") && !StartsWithIgnoreCase(url, "https://"))
        return "the URL must start with http:// or https://";
    // The cast keeps UTF-8 bytes acceptable: where char is signed, 0xC3 is -61 and would count as
    // below 0x20 without it. CR and LF fall under the same test, so they need no check of their
    // own here.
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return "the URL contains a space or control character";
    for (const auto& [name, value] : headers) {
        if (name.empty()) return "a header has an empty name";
        for (const char c : name) {
            // Tested before the wider check below, which would also catch CR and LF, so that the
            // message names the real cause.
            if (IsLineBreak(c)) return "header name '" + name + "' contains CR or LF";
            if (c == ':' || static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
                return "header name '" + name + "' contains a colon, space or control character";
        }
        // Values are held to less than names: spaces, tabs and colons are legal in them. A line
        // break would start a new header field, and a NUL would cut the line short where it is
        // passed on as a C string.
        for (const char c : value) {
            if (IsLineBreak(c)) return "the value of header '" + name + "' contains CR or LF";
            if (c == '\0') return "the value of header '" + name + "' contains a NUL byte";
        }
    }
    return std::nullopt;
}

// Observer failures must not stop delivery to the others; inside a runtime they go to its error
// handler, outside one the first is rethrown once delivery is over.
class Invoker {
public:
    template <class F>
    void operator()(F&& fn) {
        if (Runtime::HasCurrent()) {
            Runtime::Current().Guard("HttpRequest observer", nullptr, std::forward<F>(fn));
            return;
        }
        try {
            fn();
        } catch (...) {
            // Only the first exception is kept; later ones are dropped, but the remaining calls
            // still run.
            if (!first_) first_ = std::current_exception();
        }
    }
    // Call this last, after all deliveries. It does nothing if no call threw, or if a runtime was
    // current throughout, because then nothing is stored.
    void RethrowFirst() {
        if (first_) std::rethrow_exception(first_);
    }

private:
    std::exception_ptr first_;
};

}  // namespace

std::string_view HttpErrorKindName(HttpErrorKind kind) {
    switch (kind) {
        case HttpErrorKind::InvalidRequest: return "invalid request";
        case HttpErrorKind::Status: return "status";
        case HttpErrorKind::Connect: return "connect";
        case HttpErrorKind::Timeout: return "timeout";
        case HttpErrorKind::TooLarge: return "too large";
        case HttpErrorKind::Tls: return "tls";
        case HttpErrorKind::Transport: return "transport";
    }
    // Reached only for a value outside the enumerators. The switch has no default, so compilers
    // can warn when a new kind is left out.
    return "unknown";
}

// The base class is built before the members, so url is still intact when the message is put
// together and is moved from only afterwards. A 404 gives a message ending in "failed (status):
// HTTP status 404".
HttpError::HttpError(HttpErrorKind kind, std::string url, std::string message, long status, std::string body)
    : EngineError("HTTP POST " + url + " failed (" + std::string(HttpErrorKindName(kind)) + "): " + message),
      kind_(kind),
      status_(status),
      url_(std::move(url)),
      body_(std::move(body)) {}

// ---- HttpSubscription ----

HttpSubscription::HttpSubscription(std::weak_ptr<HttpRequest> request, std::uint64_t id)
    : request_(std::move(request)), id_(id) {}

// The weak pointer makes this harmless once the request is gone, and resetting it turns a second
// call into a no-op.
void HttpSubscription::Dispose() {
    if (auto r = request_.lock()) r->Unsubscribe(id_);
    request_.reset();
}

// Also true once the outcome has been delivered, since Deliver() empties the observer list, and
// for the empty subscription that a late Subscribe() returns.
bool HttpSubscription::IsDisposed() const {
    const auto r = request_.lock();
    return !r || !r->HasObserver(id_);
}

// ---- HttpRequest ----

HttpRequest::HttpRequest(HttpClient& client, std::uint64_t id, std::string url, HttpProgressCallback progress)
    : client_(&client), id_(id), url_(std::move(url)), progress_(std::move(progress)) {}

HttpRequest::~HttpRequest() = default;

HttpSubscription HttpRequest::Subscribe(HttpObserver observer) {
    if (state_ == HttpRequestState::Cancelled) return {};
    // Deliver() sets outcome_ before it calls anyone, so a handler that subscribes again during
    // delivery lands here too. It gets its answer at once and never joins the list being walked.
    if (outcome_) {
        // Already delivered: this observer receives the outcome at once.
        Invoker invoke;
        if (outcome_->error) {
            if (observer.onError) invoke([&] { observer.onError(*outcome_->error); });
        } else {
            if (observer.onNext) invoke([&] { observer.onNext(*outcome_->body); });
            if (observer.onCompleted) invoke([&] { observer.onCompleted(); });
        }
        invoke.RethrowFirst();
        return {};
    }
    // Numbers start at 1 and are not reused, so the 0 of a default subscription matches no
    // observer.
    const std::uint64_t id = nextObserverId_++;
    observers_.emplace_back(id, std::move(observer));
    return HttpSubscription(weak_from_this(), id);
}

void HttpRequest::Unsubscribe(std::uint64_t id) {
    std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
}

bool HttpRequest::HasObserver(std::uint64_t id) const {
    return std::any_of(observers_.begin(), observers_.end(), [id](const auto& e) { return e.first == id; });
}

void HttpRequest::Cancel() {
    // After delivery has begun the state stays Succeeded or Failed. Clearing the list is what
    // silences the observers that have not been called yet.
    if (state_ != HttpRequestState::Pending) {
        if (state_ != HttpRequestState::Cancelled) observers_.clear();
        return;
    }
    // The state changes before the client is told, because Pump() may already have moved this
    // request to its local lists, where Abort() cannot find it. The state check in Deliver() then
    // stops it.
    state_ = HttpRequestState::Cancelled;
    observers_.clear();
    if (client_) client_->Abort(*this);
}

void HttpRequest::DeliverProgress(const HttpProgress& progress) {
    if (!progress_ || state_ == HttpRequestState::Cancelled) return;
    const HttpProgress now = progress;
    const auto callback = progress_;  // the callback may cancel the request
    Invoker invoke;
    invoke([&] { callback(now); });
    invoke.RethrowFirst();
}

void HttpRequest::Deliver(Outcome outcome) {
    if (state_ != HttpRequestState::Pending) return;
    // Set before any handler runs, so State() and IsDone() already show the result inside the
    // handlers.
    state_ = outcome.error ? HttpRequestState::Failed : HttpRequestState::Succeeded;
    outcome_ = std::move(outcome);
    const auto self = shared_from_this();  // observers may drop the last outside reference

    // Each signal goes to every observer before the next signal starts; observers removed or a
    // cancel made by an earlier handler take effect at once.
    std::vector<std::uint64_t> ids;
    // Handlers may remove entries while the signals go out, which would invalidate iterators into
    // observers_. Walking a copy of the numbers and looking each one up again avoids that.
    ids.reserve(observers_.size());
    for (const auto& entry : observers_) ids.push_back(entry.first);
    Invoker invoke;
    const auto each = [&](auto&& signal) {
        for (const std::uint64_t id : ids) {
            if (state_ == HttpRequestState::Cancelled) return;
            const auto it = std::find_if(observers_.begin(), observers_.end(),
                                         [id](const auto& e) { return e.first == id; });
            if (it == observers_.end()) continue;
            HttpObserver observer = it->second;  // the entry may go away while it runs
            invoke([&] { signal(observer); });
        }
    };
    if (outcome_->error) {
        const HttpError error = *outcome_->error;
        each([&](HttpObserver& o) { if (o.onError) o.onError(error); });
    } else {
        const std::string body = *outcome_->body;
        // With observers A and B the order is onNext A, onNext B, onCompleted A, onCompleted B.
        each([&](HttpObserver& o) { if (o.onNext) o.onNext(body); });
        each([&](HttpObserver& o) { if (o.onCompleted) o.onCompleted(); });
    }
    // Frees whatever the handlers captured, even if the caller keeps the request for long.
    observers_.clear();
    invoke.RethrowFirst();
}

// ---- HttpClient ----

HttpClient::HttpClient(HttpClientDef def) : def_(std::move(def)) {
    // These limits go to the transport unchanged, and libcurl gives the excluded values other
    // meanings: a total time-out of 0 never expires and a redirect limit of -1 is unlimited.
    if (def_.connectTimeoutMs <= 0 || def_.totalTimeoutMs <= 0)
        throw EngineError("HttpClient: connect and total time-outs must be positive");
    if (def_.maxResponseBytes == 0) throw EngineError("HttpClient: the response size cap must be positive");
    if (def_.maxRedirects < 0) throw EngineError("HttpClient: maxRedirects must not be negative");
    transport_ = std::make_unique<detail::HttpTransport>(def_);
}

// Ends the requests by hand instead of through Cancel(), which would call back into Abort() and
// erase from active_ while it is being looped over. Observers are dropped without a signal.
HttpClient::~HttpClient() {
    const auto cancel = [](HttpRequest& request) {
        request.client_ = nullptr;
        request.state_ = HttpRequestState::Cancelled;
        request.observers_.clear();
    };
    for (auto& request : active_) {
        transport_->Abort(request->id_);
        cancel(*request);
    }
    for (auto& entry : refused_) cancel(*entry.first);
}

HttpClient& HttpClient::Current() {
    if (auto* client = Runtime::Current().FindModule<HttpClient>()) return *client;
    throw EngineError("HttpClient::Current: the current runtime has no HttpClient module");
}

std::shared_ptr<HttpRequest> HttpClient::Post(std::string url, std::string body, const HttpHeaders& headers,
                                              HttpProgressCallback progress) {
    // Read before progress is moved into the request, since a moved-from std::function may or may
    // not be empty.
    const bool wantsProgress = static_cast<bool>(progress);
    std::shared_ptr<HttpRequest> request(new HttpRequest(*this, nextId_++, url, std::move(progress)));
    if (auto reason = RefusalReason(url, headers)) {
        // The error waits for the next Pump() so that the caller can subscribe to the returned
        // request first.
        refused_.emplace_back(request, HttpError(HttpErrorKind::InvalidRequest, url, *reason + "; not sent"));
        return request;
    }
    HttpHeaders sent = headers;
    const bool hasContentType =
        std::any_of(headers.begin(), headers.end(), [](const auto& h) { return EqualsIgnoreCase(h.first, "Content-Type"); });
    if (!hasContentType && !def_.defaultContentType.empty()) sent["Content-Type"] = def_.defaultContentType;
    // Started before it is listed: if the transport throws, no request that can never finish is
    // left in active_.
    transport_->Start(request->id_, url, std::move(body), sent, wantsProgress);
    active_.push_back(request);
    return request;
}

// Only active_ requests are known to the transport; refused ones were never started. A request in
// neither list has been collected by Pump() already, and nothing happens here.
void HttpClient::Abort(HttpRequest& request) {
    const auto isIt = [&](const auto& r) { return r.get() == &request; };
    if (std::any_of(active_.begin(), active_.end(), isIt)) transport_->Abort(request.id_);
    std::erase_if(active_, isIt);
    std::erase_if(refused_, [&](const auto& r) { return r.first.get() == &request; });
}

void HttpClient::Pump() {
    if (pumping_) return;  // an observer pumping again from inside a delivery
    pumping_ = true;
    // Clears the flag on every way out, including an exception, since otherwise all later pumps
    // would return at once.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{pumping_};

    // Shares ownership of the requests, which have left the client's lists by the time their
    // observers run.
    std::vector<std::pair<std::shared_ptr<HttpRequest>, HttpRequest::Outcome>> done;
    for (auto& [request, error] : refused_) done.emplace_back(request, HttpRequest::Outcome{std::nullopt, error});
    refused_.clear();

    std::vector<detail::HttpTransferResult> finished;
    std::vector<std::pair<std::uint64_t, HttpProgress>> moved;
    transport_->Perform(finished, moved);

    // The progress callbacks first, finished requests included: they are found before leaving active_.
    std::vector<std::pair<std::shared_ptr<HttpRequest>, HttpProgress>> progressing;
    const auto find = [&](std::uint64_t id) {
        return std::find_if(active_.begin(), active_.end(), [id](const auto& r) { return r->id_ == id; });
    };
    for (const auto& [id, progress] : moved)
        if (const auto it = find(id); it != active_.end()) progressing.emplace_back(*it, progress);

    for (auto& result : finished) {
        const auto it = find(result.id);
        if (it == active_.end()) continue;
        std::shared_ptr<HttpRequest> request = *it;
        active_.erase(it);
        // Stored for failures as well, so the request can show a status even when the error itself
        // carries 0.
        request->status_ = result.status;
        HttpRequest::Outcome outcome;
        // A transport failure wins over the status. Without one, 404 becomes a Status error that
        // keeps the body, while 204 or an unfollowed 302 counts as success.
        if (result.failure)
            outcome.error = HttpError(*result.failure, request->url_, result.message);
        else if (result.status >= 400)
            outcome.error = HttpError(HttpErrorKind::Status, request->url_, "HTTP status " + std::to_string(result.status),
                                      result.status, std::move(result.response));
        else
            outcome.body = std::move(result.response);
        done.emplace_back(std::move(request), std::move(outcome));
    }

    // Callbacks run only now, with the transport idle, so they may post, cancel or dispose freely.
    Invoker invoke;
    // Each request gets its own guarded call, so an exception that leaves one delivery does not
    // hold back the others. Outside a runtime the first one reaches the caller of Pump().
    for (auto& entry : progressing) invoke([&] { entry.first->DeliverProgress(entry.second); });
    // No structured binding here: clang 14 (the browser build's compiler) cannot capture one.
    for (auto& entry : done) invoke([&] { entry.first->Deliver(std::move(entry.second)); });
    invoke.RethrowFirst();
}

}  // namespace Engine
