#include "engine/services/HttpTransport.h"

#include <emscripten.h>

#include <map>

namespace Engine::detail {

namespace {

// How a fetch ended, as the page's script reports it (FetchStart's codes).
enum FetchEnd : int { kAnswered = 0, kNoConnection = 1, kTimedOut = 2, kTooLarge = 3, kOtherFailure = 4 };

// The script keeps each transfer in Module.slicefallFetches under its number until it is taken or
// dropped; the game polls it from the pump, so nothing calls into the program from a promise.
// headerLines is "name\nvalue\n" per header: requests with CR or LF in a header are never sent.
EM_JS(void, FetchStart, (double id, const char* url, const char* body, int bodyLength, const char* headerLines,
                         int timeoutMs, double maxBytes, int follow), {
    var fetches = Module.slicefallFetches || (Module.slicefallFetches = {});
    var record = { done: false, status: 0, end: 0, bytes: null, uploaded: 0 };
    fetches[id] = record;
    var finish = function (status, end, bytes) {
        if (record.done) return;
        clearTimeout(record.timer);
        record.done = true;
        record.status = status;
        record.end = end;
        record.bytes = typeof bytes === 'string' ? new TextEncoder().encode(bytes) : bytes;
    };
    if (typeof fetch !== 'function' || typeof AbortController !== 'function') {
        finish(0, 4, 'this JavaScript environment has no fetch');
        return;
    }
    var controller = new AbortController();
    record.controller = controller;
    var timedOut = false;
    record.timer = setTimeout(function () { timedOut = true; controller.abort(); }, timeoutMs);
    var headers = {};
    var lines = UTF8ToString(headerLines).split('\n');
    for (var i = 0; i + 1 < lines.length; i += 2) headers[lines[i]] = lines[i + 1];
    var payload = HEAPU8.slice(body, body + bodyLength);
    fetch(UTF8ToString(url), {
        method: 'POST', headers: headers, body: payload, signal: controller.signal,
        redirect: follow ? 'follow' : 'manual', credentials: 'omit', cache: 'no-store',
    }).then(function (response) {
        record.uploaded = payload.length;
        if (response.type === 'opaqueredirect') {
            finish(0, 4, 'the server answered with a redirect, and redirects are not followed');
            return;
        }
        var announced = Number(response.headers.get('Content-Length') || 0);
        if (announced > maxBytes) {
            controller.abort();
            finish(response.status, 3, null);
            return;
        }
        return response.arrayBuffer().then(function (buffer) {
            if (buffer.byteLength > maxBytes) finish(response.status, 3, null);
            else finish(response.status, 0, new Uint8Array(buffer));
        });
    }).catch(function (error) {
        if (timedOut) finish(0, 2, 'no answer within ' + timeoutMs + ' ms');
        else finish(0, 1, String(error && error.message || error));
    });
});

// Whether the transfer ended; then its status, end code and byte count.
EM_JS(int, FetchPoll, (double id, int* status, int* end, int* length, int* uploaded), {
    var record = Module.slicefallFetches && Module.slicefallFetches[id];
    if (!record || !record.done) return 0;
    HEAP32[status >> 2] = record.status;
    HEAP32[end >> 2] = record.end;
    HEAP32[length >> 2] = record.bytes ? record.bytes.length : 0;
    HEAP32[uploaded >> 2] = record.uploaded;
    return 1;
});

// Copies a finished transfer's bytes (the body, or the failure's text) to `out` and forgets it.
EM_JS(void, FetchTake, (double id, char* out), {
    var record = Module.slicefallFetches[id];
    if (record.bytes) HEAPU8.set(record.bytes, out);
    delete Module.slicefallFetches[id];
});

EM_JS(void, FetchDrop, (double id), {
    var record = Module.slicefallFetches && Module.slicefallFetches[id];
    if (!record) return;
    if (!record.done) {
        clearTimeout(record.timer);
        if (record.controller) record.controller.abort();
    }
    delete Module.slicefallFetches[id];
});

// Transfer numbers are the page's, shared by every client.
std::uint64_t NextPageId() {
    static std::uint64_t next = 1;
    return next++;
}

}  // namespace

struct HttpTransport::State {
    HttpClientDef def;
    struct Transfer {
        std::uint64_t pageId;
        bool wantsProgress;
        std::uint64_t bodyBytes;
    };
    std::map<std::uint64_t, Transfer> transfers;  // by the client's number
};

HttpTransport::HttpTransport(const HttpClientDef& def) : state_(std::make_unique<State>()) { state_->def = def; }

HttpTransport::~HttpTransport() {
    for (const auto& [id, t] : state_->transfers) FetchDrop(static_cast<double>(t.pageId));
}

void HttpTransport::Start(std::uint64_t id, const std::string& url, std::string body, const HttpHeaders& headers,
                          bool wantsProgress) {
    std::string lines;
    for (const auto& [name, value] : headers) lines += name + '\n' + value + '\n';
    const State::Transfer t{NextPageId(), wantsProgress, body.size()};
    // The browser has one time-out for the whole request; connecting is part of it.
    FetchStart(static_cast<double>(t.pageId), url.c_str(), body.data(), static_cast<int>(body.size()), lines.c_str(),
               static_cast<int>(state_->def.totalTimeoutMs), static_cast<double>(state_->def.maxResponseBytes),
               state_->def.maxRedirects > 0 ? 1 : 0);
    state_->transfers.emplace(id, t);
}

void HttpTransport::Abort(std::uint64_t id) {
    const auto it = state_->transfers.find(id);
    if (it == state_->transfers.end()) return;
    FetchDrop(static_cast<double>(it->second.pageId));
    state_->transfers.erase(it);
}

void HttpTransport::Perform(std::vector<HttpTransferResult>& finished,
                            std::vector<std::pair<std::uint64_t, HttpProgress>>& progress) {
    for (auto it = state_->transfers.begin(); it != state_->transfers.end();) {
        const auto pageId = static_cast<double>(it->second.pageId);
        int status = 0, end = 0, length = 0, uploaded = 0;
        if (!FetchPoll(pageId, &status, &end, &length, &uploaded)) {
            ++it;
            continue;
        }
        std::string bytes(static_cast<std::size_t>(length), '\0');
        FetchTake(pageId, bytes.data());
        HttpTransferResult result{.id = it->first, .status = status};
        switch (end) {
            case kAnswered: result.response = std::move(bytes); break;
            case kTooLarge:
                result.failure = HttpErrorKind::TooLarge;
                result.message = "response over " + std::to_string(state_->def.maxResponseBytes) + " bytes";
                break;
            case kNoConnection:
                // The browser does not tell a refused connection from a failed TLS handshake or a
                // refusal by its cross-origin rules; its own text is kept.
                result.failure = HttpErrorKind::Connect;
                result.message = std::move(bytes);
                break;
            case kTimedOut: result.failure = HttpErrorKind::Timeout; result.message = std::move(bytes); break;
            default: result.failure = HttpErrorKind::Transport; result.message = std::move(bytes); break;
        }
        // fetch reports no progress while it runs: the totals are handed over once, at the end.
        if (it->second.wantsProgress) {
            const std::uint64_t down = result.failure ? 0 : result.response.size();
            progress.emplace_back(it->first, HttpProgress{static_cast<std::uint64_t>(uploaded), it->second.bodyBytes,
                                                          down, down});
        }
        finished.push_back(std::move(result));
        it = state_->transfers.erase(it);
    }
}

}  // namespace Engine::detail
