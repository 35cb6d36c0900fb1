/*
 * Runs the POSTs on libcurl's non-blocking multi interface. Start() configures one easy handle per
 * request and adds it to the multi handle; Perform() lets curl move the bytes, then turns its
 * completion messages into results. During that call curl writes into the Transfer through two
 * static callbacks, which only record data and leave reporting to Perform(). Curl holds raw
 * pointers into each Transfer, so a handle must leave the multi handle before its Transfer is
 * destroyed.
 */
#include "engine/services/HttpTransport.h"

#include <map>
#include <mutex>

#include "engine/services/CurlLibrary.h"

namespace Engine::detail {

namespace {

// Sees transfer failures only. An answer such as 404 ends with CURLE_OK, because curl is not told
// to fail on HTTP errors. Codes not listed, such as a broken connection or too many redirects,
// count as Transport.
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

// One easy handle and what it reads and writes.
struct Transfer {
    std::uint64_t id = 0;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::string body;  // curl reads it in place, so it lives as long as the handle
    std::string response;
    std::size_t cap = 0;
    // Records why OnWrite() stopped the transfer. Curl itself only reports a write error, which
    // KindOf() would turn into Transport.
    bool tooLarge = false;
    HttpProgress progress;
    bool progressDirty = false;
    char errorText[CURL_ERROR_SIZE] = {};

    // The easy handle goes first because it still refers to the header list, which curl does not
    // copy.
    ~Transfer() {
        if (easy) Curl().easy_cleanup(easy);
        if (headerList) Curl().slist_free_all(headerList);
    }

    static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user) {
        auto& t = *static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        // A body exactly at the cap is accepted. With a cap of 10 and 8 bytes stored, 2 more fit,
        // while 3 make 11 and end the transfer. This check also covers servers that announce no
        // length.
        if (t.response.size() + n > t.cap) {
            t.tooLarge = true;
            return 0;  // anything other than n aborts the transfer
        }
        t.response.append(data, n);
        return n;
    }

    static int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
        auto& t = *static_cast<Transfer*>(user);
        // Curl passes the download figures first, whereas HttpProgress begins with the upload, so
        // the order is swapped here.
        const HttpProgress now{static_cast<std::uint64_t>(ulNow), static_cast<std::uint64_t>(ulTotal),
                               static_cast<std::uint64_t>(dlNow), static_cast<std::uint64_t>(dlTotal)};
        // Curl calls this repeatedly even when nothing has moved; comparing keeps unchanged
        // figures from being reported again.
        if (now.uploaded != t.progress.uploaded || now.uploadTotal != t.progress.uploadTotal ||
            now.downloaded != t.progress.downloaded || now.downloadTotal != t.progress.downloadTotal) {
            t.progress = now;
            t.progressDirty = true;  // handed to the caller after curl returns, never from inside it
        }
        // Any other value would make curl abort the transfer, apart from its special continue
        // code.
        return 0;
    }
};

}  // namespace

struct HttpTransport::State {
    HttpClientDef def;
    CURLM* multi = nullptr;
    // Keyed by the client's request number. The pointers keep each Transfer at a fixed address,
    // which curl relies on.
    std::map<std::uint64_t, std::unique_ptr<Transfer>> transfers;

    // The handle is detached before erasing, since erasing destroys the Transfer and with it the
    // easy handle. The iterator must not be end().
    void Remove(std::map<std::uint64_t, std::unique_ptr<Transfer>>::iterator it) {
        Curl().multi_remove_handle(multi, it->second->easy);
        transfers.erase(it);
    }
};

HttpTransport::HttpTransport(const HttpClientDef& def) : state_(std::make_unique<State>()) {
    static std::once_flag once;
    // Curl's global setup is shared by all clients in the process. If it throws, call_once does
    // not count it as done, and the next transport tries again.
    std::call_once(once, [] {
        if (Curl().global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw EngineError("HttpClient: curl_global_init failed");
    });
    state_->def = def;
    state_->multi = Curl().multi_init();
    if (!state_->multi) throw EngineError("HttpClient: curl_multi_init failed");
}

// Detaches and frees the remaining transfers before the multi handle they are attached to is
// cleaned up.
HttpTransport::~HttpTransport() {
    while (!state_->transfers.empty()) state_->Remove(state_->transfers.begin());
    Curl().multi_cleanup(state_->multi);
}

void HttpTransport::Start(std::uint64_t id, const std::string& url, std::string body, const HttpHeaders& headers,
                          bool wantsProgress) {
    const CurlLibrary& curl = Curl();
    const HttpClientDef& def = state_->def;
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->easy = curl.easy_init();
    if (!t->easy) throw EngineError("HttpClient: curl_easy_init failed");
    // Moved into its final place before curl is given its address below; a short string keeps its
    // characters inside the object, so a later move would leave curl with a stale pointer.
    t->body = std::move(body);
    t->cap = def.maxResponseBytes;

    for (const auto& [name, value] : headers) {
        // "Name:" would tell curl to drop the header; "Name;" sends it with an empty value.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        // Curl copies the text, so the temporary line may go out of scope.
        t->headerList = curl.slist_append(t->headerList, line.c_str());
    }
    t->headerList = curl.slist_append(t->headerList, "Expect:");  // no 100-continue round trip

    CURL* e = t->easy;
    curl.easy_setopt(e, CURLOPT_URL, url.c_str());
    curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // With a limit of 0 a redirect is not followed and comes back as an ordinary answer with its
    // 3xx status.
    curl.easy_setopt(e, CURLOPT_FOLLOWLOCATION, def.maxRedirects > 0 ? 1L : 0L);
    curl.easy_setopt(e, CURLOPT_MAXREDIRS, def.maxRedirects);
    curl.easy_setopt(e, CURLOPT_POST, 1L);
    curl.easy_setopt(e, CURLOPT_POSTFIELDS, t->body.data());
    // The explicit size lets the body contain NUL bytes; without it curl would measure the data as
    // a C string.
    curl.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
    curl.easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);
    curl.easy_setopt(e, CURLOPT_USERAGENT, def.userAgent.c_str());
    curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, def.connectTimeoutMs);
    curl.easy_setopt(e, CURLOPT_TIMEOUT_MS, def.totalTimeoutMs);
    // Lets curl give up early when the announced length is over the cap; OnWrite() counts the
    // bytes that really arrive.
    curl.easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(def.maxResponseBytes));
    curl.easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 is the setting that requires the certificate to match the host name.
    curl.easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!def.caBundleFile.empty()) curl.easy_setopt(e, CURLOPT_CAINFO, def.caBundleFile.c_str());
    // Keeps curl from using signals for its time-outs, which is unsuitable in a program with
    // several threads.
    curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnWrite);
    curl.easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    if (wantsProgress) {
        curl.easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl.easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
        curl.easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
    }
    // Lets Perform() get from a finished easy handle back to its Transfer.
    curl.easy_setopt(e, CURLOPT_PRIVATE, t.get());

    // If this fails, t still owns the handle, the header list and the body, and frees them as the
    // exception leaves.
    if (curl.multi_add_handle(state_->multi, e) != CURLM_OK) throw EngineError("HttpClient: curl_multi_add_handle failed");
    state_->transfers.emplace(id, std::move(t));
}

// An unknown number is ignored, which covers transfers that Perform() has already reported and
// removed.
void HttpTransport::Abort(std::uint64_t id) {
    if (const auto it = state_->transfers.find(id); it != state_->transfers.end()) state_->Remove(it);
}

void HttpTransport::Perform(std::vector<HttpTransferResult>& finished,
                            std::vector<std::pair<std::uint64_t, HttpProgress>>& progress) {
    const CurlLibrary& curl = Curl();
    int running = 0;
    curl.multi_perform(state_->multi, &running);

    std::vector<std::uint64_t> done;
    int left = 0;
    while (CURLMsg* msg = curl.multi_info_read(state_->multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* raw = nullptr;
        curl.easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
        if (!raw || !state_->transfers.contains(raw->id)) continue;
        Transfer& t = *raw;
        HttpTransferResult result{.id = t.id};
        const CURLcode code = msg->data.result;
        if (code == CURLE_OK) {
            curl.easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &result.status);
            // Handed over only on success; what had arrived of a failed transfer is dropped with
            // it.
            result.response = std::move(t.response);
        } else if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            result.failure = HttpErrorKind::TooLarge;
            result.message = "response over " + std::to_string(state_->def.maxResponseBytes) + " bytes";
        } else {
            result.failure = KindOf(code);
            result.message = curl.easy_strerror(code);
            // The buffer holds curl's detail for this transfer and may be empty, in which case the
            // general text stands alone.
            if (t.errorText[0] != '\0') result.message += ": " + std::string(t.errorText);
        }
        finished.push_back(std::move(result));
        // Removal waits until the end: detaching a handle invalidates the message curl returned
        // for it, and the progress loop below still needs the Transfer.
        done.push_back(t.id);
    }
    // A finished transfer's last progress is handed over with the others before it goes.
    for (auto& [id, t] : state_->transfers) {
        // Transfers started without a progress callback never set this flag, so they are skipped.
        if (!t->progressDirty) continue;
        t->progressDirty = false;
        progress.emplace_back(id, t->progress);
    }
    for (const std::uint64_t id : done) state_->Remove(state_->transfers.find(id));
}

}  // namespace Engine::detail
