#include "engine/services/CurlLibrary.h"

#include "engine/core/SharedLibrary.h"

namespace Engine::detail {
namespace {

CurlLibrary Open() {
    // Debian ships libcurl built against OpenSSL or against GnuTLS under these names; the API is the same.
    const SharedLibrary library("HttpClient", "libcurl", {"libcurl.so.4", "libcurl-gnutls.so.4"});
    CurlLibrary c;
    library.Take("curl_global_init", c.global_init);
    library.Take("curl_easy_init", c.easy_init);
    library.Take("curl_easy_cleanup", c.easy_cleanup);
    library.Take("curl_easy_setopt", c.easy_setopt);
    library.Take("curl_easy_getinfo", c.easy_getinfo);
    library.Take("curl_easy_strerror", c.easy_strerror);
    library.Take("curl_multi_init", c.multi_init);
    library.Take("curl_multi_cleanup", c.multi_cleanup);
    library.Take("curl_multi_add_handle", c.multi_add_handle);
    library.Take("curl_multi_remove_handle", c.multi_remove_handle);
    library.Take("curl_multi_perform", c.multi_perform);
    library.Take("curl_multi_info_read", c.multi_info_read);
    library.Take("curl_slist_append", c.slist_append);
    library.Take("curl_slist_free_all", c.slist_free_all);
    return c;
}

}  // namespace

const CurlLibrary& Curl() {
    static const CurlLibrary library = Open();  // a throw leaves it unset, so the next call retries
    return library;
}

}  // namespace Engine::detail
