#include "engine/services/HttpClient.h"

#include "engine/services/CurlLibrary.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <mutex>

namespace Engine {

namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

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
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return "the URL contains a space or control character";
    for (const auto& [name, value] : headers) {
        if (name.empty()) return "a header has an empty name";
        for (const char c : name) {
            if (IsLineBreak(c)) return "header name '" + name + "' contains CR or LF";
            if (c == ':' || static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
                return "header name '" + name + "' contains a colon, space or control character";
        }
        for (const char c : value) {
            if (IsLineBreak(c)) return "the value of header '" + name + "' contains CR or LF";
            if (c == '\0') return "the value of header '" + name + "' contains a NUL byte";
        }
    }
    return std::nullopt;
}

HttpErrorKind KindOf(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return HttpErrorKind::Timeout;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return HttpErrorKind::Connect;
        case CURLE_FILESIZE_EXCEEDED:
            return HttpErrorKind::TooLarge;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_USE_SSL_FAILED:
            return HttpErrorKind::Tls;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return HttpErrorKind::InvalidRequest;
        default:
            return HttpErrorKind::Transport;
    }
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
            if (!first_) first_ = std::current_exception();
        }
    }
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
    return "unknown";
}

HttpError::HttpError(HttpErrorKind kind, std::string url, std::string message, long status, std::string body)
    : EngineError("HTTP POST " + url + " failed (" + std::string(HttpErrorKindName(kind)) + "): " + message),
      kind_(kind),
      status_(status),
      url_(std::move(url)),
      body_(std::move(body)) {}

// ---- curl plumbing ----

struct HttpRequest::Transfer {
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::string body;  // curl reads it in place, so it lives as long as the handle
    std::string response;
    std::size_t cap = 0;
    bool tooLarge = false;
    HttpProgress progress;
    bool progressDirty = false;
    char errorText[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (easy) detail::Curl().easy_cleanup(easy);
        if (headerList) detail::Curl().slist_free_all(headerList);
    }

    static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user) {
        auto& t = *static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        if (t.response.size() + n > t.cap) {
            t.tooLarge = true;
            return 0;  // anything other than n aborts the transfer
        }
        t.response.append(data, n);
        return n;
    }

    static int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
        auto& t = *static_cast<Transfer*>(user);
        const HttpProgress now{static_cast<std::uint64_t>(ulNow), static_cast<std::uint64_t>(ulTotal),
                               static_cast<std::uint64_t>(dlNow), static_cast<std::uint64_t>(dlTotal)};
        if (now.uploaded != t.progress.uploaded || now.uploadTotal != t.progress.uploadTotal ||
            now.downloaded != t.progress.downloaded || now.downloadTotal != t.progress.downloadTotal) {
            t.progress = now;
            t.progressDirty = true;  // handed to the caller after curl returns, never from inside it
        }
        return 0;
    }
};

struct HttpClient::Multi {
    CURLM* handle = nullptr;
    Multi() : handle(detail::Curl().multi_init()) {
        if (!handle) throw EngineError("HttpClient: curl_multi_init failed");
    }
    ~Multi() { detail::Curl().multi_cleanup(handle); }
};

// ---- HttpSubscription ----

HttpSubscription::HttpSubscription(std::weak_ptr<HttpRequest> request, std::uint64_t id)
    : request_(std::move(request)), id_(id) {}

void HttpSubscription::Dispose() {
    if (auto r = request_.lock()) r->Unsubscribe(id_);
    request_.reset();
}

bool HttpSubscription::IsDisposed() const {
    const auto r = request_.lock();
    return !r || !r->HasObserver(id_);
}

// ---- HttpRequest ----

HttpRequest::HttpRequest(HttpClient& client, std::string url, HttpProgressCallback progress)
    : client_(&client), url_(std::move(url)), progress_(std::move(progress)) {}

HttpRequest::~HttpRequest() = default;

HttpSubscription HttpRequest::Subscribe(HttpObserver observer) {
    if (state_ == HttpRequestState::Cancelled) return {};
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
    if (state_ != HttpRequestState::Pending) {
        if (state_ != HttpRequestState::Cancelled) observers_.clear();
        return;
    }
    state_ = HttpRequestState::Cancelled;
    observers_.clear();
    if (client_) client_->Abort(*this);
}

void HttpRequest::DeliverProgress() {
    if (!progress_ || !transfer_ || !transfer_->progressDirty) return;
    transfer_->progressDirty = false;
    const HttpProgress now = transfer_->progress;
    const auto callback = progress_;  // the callback may cancel the request
    Invoker invoke;
    invoke([&] { callback(now); });
    invoke.RethrowFirst();
}

void HttpRequest::Deliver(Outcome outcome) {
    if (state_ != HttpRequestState::Pending) return;
    state_ = outcome.error ? HttpRequestState::Failed : HttpRequestState::Succeeded;
    outcome_ = std::move(outcome);
    const auto self = shared_from_this();  // observers may drop the last outside reference

    // Each signal goes to every observer before the next signal starts; observers removed or a
    // cancel made by an earlier handler take effect at once.
    std::vector<std::uint64_t> ids;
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
        each([&](HttpObserver& o) { if (o.onNext) o.onNext(body); });
        each([&](HttpObserver& o) { if (o.onCompleted) o.onCompleted(); });
    }
    observers_.clear();
    invoke.RethrowFirst();
}

// ---- HttpClient ----

HttpClient::HttpClient(HttpClientDef def) : def_(std::move(def)) {
    static std::once_flag once;
    std::call_once(once, [] {
        if (detail::Curl().global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw EngineError("HttpClient: curl_global_init failed");
    });
    if (def_.connectTimeoutMs <= 0 || def_.totalTimeoutMs <= 0)
        throw EngineError("HttpClient: connect and total time-outs must be positive");
    if (def_.maxResponseBytes == 0) throw EngineError("HttpClient: the response size cap must be positive");
    if (def_.maxRedirects < 0) throw EngineError("HttpClient: maxRedirects must not be negative");
    multi_ = std::make_unique<Multi>();
}

HttpClient::~HttpClient() {
    for (auto& request : active_) {
        if (request->transfer_) detail::Curl().multi_remove_handle(multi_->handle, request->transfer_->easy);
        request->transfer_.reset();
        request->client_ = nullptr;
        request->state_ = HttpRequestState::Cancelled;
        request->observers_.clear();
    }
    for (auto& [request, error] : refused_) {
        request->client_ = nullptr;
        request->state_ = HttpRequestState::Cancelled;
        request->observers_.clear();
    }
}

HttpClient& HttpClient::Current() {
    if (auto* client = Runtime::Current().FindModule<HttpClient>()) return *client;
    throw EngineError("HttpClient::Current: the current runtime has no HttpClient module");
}

std::shared_ptr<HttpRequest> HttpClient::Post(std::string url, std::string body, const HttpHeaders& headers,
                                              HttpProgressCallback progress) {
    std::shared_ptr<HttpRequest> request(new HttpRequest(*this, url, std::move(progress)));
    if (auto reason = RefusalReason(url, headers)) {
        refused_.emplace_back(request, HttpError(HttpErrorKind::InvalidRequest, url, *reason + "; not sent"));
        return request;
    }

    const detail::CurlLibrary& curl = detail::Curl();
    auto t = std::make_unique<HttpRequest::Transfer>();
    t->easy = curl.easy_init();
    if (!t->easy) throw EngineError("HttpClient: curl_easy_init failed");
    t->body = std::move(body);
    t->cap = def_.maxResponseBytes;

    bool hasContentType = false;
    for (const auto& [name, value] : headers) {
        if (EqualsIgnoreCase(name, "Content-Type")) hasContentType = true;
        // "Name:" would tell curl to drop the header; "Name;" sends it with an empty value.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        t->headerList = curl.slist_append(t->headerList, line.c_str());
    }
    if (!hasContentType && !def_.defaultContentType.empty())
        t->headerList = curl.slist_append(t->headerList, ("Content-Type: " + def_.defaultContentType).c_str());
    t->headerList = curl.slist_append(t->headerList, "Expect:");  // no 100-continue round trip

    CURL* e = t->easy;
    curl.easy_setopt(e, CURLOPT_URL, url.c_str());
    curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(e, CURLOPT_FOLLOWLOCATION, def_.maxRedirects > 0 ? 1L : 0L);
    curl.easy_setopt(e, CURLOPT_MAXREDIRS, def_.maxRedirects);
    curl.easy_setopt(e, CURLOPT_POST, 1L);
    curl.easy_setopt(e, CURLOPT_POSTFIELDS, t->body.data());
    curl.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
    curl.easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);
    curl.easy_setopt(e, CURLOPT_USERAGENT, def_.userAgent.c_str());
    curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, def_.connectTimeoutMs);
    curl.easy_setopt(e, CURLOPT_TIMEOUT_MS, def_.totalTimeoutMs);
    curl.easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(def_.maxResponseBytes));
    curl.easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!def_.caBundleFile.empty()) curl.easy_setopt(e, CURLOPT_CAINFO, def_.caBundleFile.c_str());
    curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpRequest::Transfer::OnWrite);
    curl.easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    if (request->progress_) {
        curl.easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl.easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &HttpRequest::Transfer::OnProgress);
        curl.easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
    }
    curl.easy_setopt(e, CURLOPT_PRIVATE, request.get());

    if (curl.multi_add_handle(multi_->handle, e) != CURLM_OK) throw EngineError("HttpClient: curl_multi_add_handle failed");
    request->transfer_ = std::move(t);
    active_.push_back(request);
    return request;
}

void HttpClient::Abort(HttpRequest& request) {
    const bool inMulti = std::any_of(active_.begin(), active_.end(), [&](const auto& r) { return r.get() == &request; });
    if (request.transfer_ && inMulti) {
        detail::Curl().multi_remove_handle(multi_->handle, request.transfer_->easy);
    }
    request.transfer_.reset();
    std::erase_if(active_, [&](const auto& r) { return r.get() == &request; });
    std::erase_if(refused_, [&](const auto& r) { return r.first.get() == &request; });
}

void HttpClient::Pump() {
    if (pumping_) return;  // an observer pumping again from inside a delivery
    pumping_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{pumping_};

    std::vector<std::pair<std::shared_ptr<HttpRequest>, HttpRequest::Outcome>> done;
    for (auto& [request, error] : refused_) done.emplace_back(request, HttpRequest::Outcome{std::nullopt, error});
    refused_.clear();

    const detail::CurlLibrary& curl = detail::Curl();
    int running = 0;
    curl.multi_perform(multi_->handle, &running);

    int left = 0;
    while (CURLMsg* msg = curl.multi_info_read(multi_->handle, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        HttpRequest* raw = nullptr;
        curl.easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
        const auto it = std::find_if(active_.begin(), active_.end(), [&](const auto& r) { return r.get() == raw; });
        if (it == active_.end()) continue;
        std::shared_ptr<HttpRequest> request = *it;
        active_.erase(it);
        auto& t = *request->transfer_;
        const CURLcode code = msg->data.result;
        HttpRequest::Outcome outcome;
        if (code == CURLE_OK) {
            long status = 0;
            curl.easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
            request->status_ = status;
            if (status >= 400)
                outcome.error = HttpError(HttpErrorKind::Status, request->url_, "HTTP status " + std::to_string(status),
                                          status, std::move(t.response));
            else
                outcome.body = std::move(t.response);
        } else if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            outcome.error = HttpError(HttpErrorKind::TooLarge, request->url_,
                                      "response over " + std::to_string(def_.maxResponseBytes) + " bytes");
        } else {
            std::string text = curl.easy_strerror(code);
            if (t.errorText[0] != '\0') text += ": " + std::string(t.errorText);
            outcome.error = HttpError(KindOf(code), request->url_, text);
        }
        curl.multi_remove_handle(multi_->handle, t.easy);
        done.emplace_back(std::move(request), std::move(outcome));
    }

    // Callbacks run only now, with curl idle, so they may post, cancel or dispose freely. A finished
    // transfer keeps its handle (out of the multi) until its last progress has been handed over.
    Invoker invoke;
    auto progressing = active_;
    for (const auto& entry : done) progressing.push_back(entry.first);
    for (const auto& request : progressing) invoke([&] { request->DeliverProgress(); });
    // No structured binding here: clang 14 (the browser build's compiler) cannot capture one.
    for (auto& entry : done) {
        entry.first->transfer_.reset();
        invoke([&] { entry.first->Deliver(std::move(entry.second)); });
    }
    invoke.RethrowFirst();
}

}  // namespace Engine
