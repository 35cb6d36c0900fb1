#pragma once
// The libcurl functions the HTTP client calls, taken from the shared library when the first client is
// made. A run that never sends anything then never maps libcurl and the TLS, name-service and
// compression libraries it brings: megabytes of memory and dozens of libraries linked at start.
#include <curl/curl.h>

namespace Engine::detail {

struct CurlLibrary {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

/// The library, opened on first use; throws EngineError naming it when it cannot be opened or lacks a
/// function (the next call tries again).
const CurlLibrary& Curl();

}  // namespace Engine::detail
