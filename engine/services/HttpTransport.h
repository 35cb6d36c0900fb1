#pragma once
// HttpTransport: the part of HttpClient that moves the bytes, one per client. The build picks one:
// libcurl's multi interface on the desktop (HttpTransportCurl.cpp), the browser's fetch in the browser
// build (HttpTransportFetch.cpp). It never calls back: the client asks it for what finished.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/services/HttpClient.h"

namespace Engine::detail {

/// How a transfer ended, before the client turns it into a body or an HttpError.
struct HttpTransferResult {
    std::uint64_t id = 0;
    /// The answer's status; 0 when no answer arrived.
    long status = 0;
    /// The answer's body (at most the client's maxResponseBytes).
    std::string response;
    /// Set when no usable answer arrived (never Status or InvalidRequest).
    std::optional<HttpErrorKind> failure;
    std::string message;
};

class HttpTransport {
public:
    explicit HttpTransport(const HttpClientDef& def);
    /// Aborts every transfer still under way.
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    /// Starts a POST; the request was checked already and `headers` carry the Content-Type.
    void Start(std::uint64_t id, const std::string& url, std::string body, const HttpHeaders& headers,
               bool wantsProgress);
    /// Drops a transfer; nothing about it is reported afterwards.
    void Abort(std::uint64_t id);
    /// Moves transfers along without waiting: appends what finished, and the progress of transfers
    /// that moved since the last call (finished ones included).
    void Perform(std::vector<HttpTransferResult>& finished,
                 std::vector<std::pair<std::uint64_t, HttpProgress>>& progress);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace Engine::detail
