#include "engine/services/CurlLibrary.h"

#include <dlfcn.h>

#include <string>

#include "engine/core/Errors.h"

namespace Engine::detail {
namespace {

// Debian ships libcurl built against OpenSSL or against GnuTLS under these names; the API is the same.
constexpr const char* kLibraryNames[] = {"libcurl.so.4", "libcurl-gnutls.so.4"};

template <class F>
void Take(void* library, const char* libraryName, const char* name, F& into) {
    void* symbol = dlsym(library, name);
    if (!symbol) throw EngineError(std::string("HttpClient: ") + libraryName + " has no " + name);
    into = reinterpret_cast<F>(symbol);
}

CurlLibrary Open() {
    void* library = nullptr;
    const char* opened = nullptr;
    std::string why;
    for (const char* name : kLibraryNames) {
        library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (library) {
            opened = name;
            break;
        }
        if (const char* error = dlerror()) why += std::string(why.empty() ? "" : "; ") + error;
    }
    if (!library) throw EngineError("HttpClient: cannot open libcurl (" + why + ")");
    // The library stays open for the rest of the run: handles made from it may live until exit.
    CurlLibrary c;
    Take(library, opened, "curl_global_init", c.global_init);
    Take(library, opened, "curl_easy_init", c.easy_init);
    Take(library, opened, "curl_easy_cleanup", c.easy_cleanup);
    Take(library, opened, "curl_easy_setopt", c.easy_setopt);
    Take(library, opened, "curl_easy_getinfo", c.easy_getinfo);
    Take(library, opened, "curl_easy_strerror", c.easy_strerror);
    Take(library, opened, "curl_multi_init", c.multi_init);
    Take(library, opened, "curl_multi_cleanup", c.multi_cleanup);
    Take(library, opened, "curl_multi_add_handle", c.multi_add_handle);
    Take(library, opened, "curl_multi_remove_handle", c.multi_remove_handle);
    Take(library, opened, "curl_multi_perform", c.multi_perform);
    Take(library, opened, "curl_multi_info_read", c.multi_info_read);
    Take(library, opened, "curl_slist_append", c.slist_append);
    Take(library, opened, "curl_slist_free_all", c.slist_free_all);
    return c;
}

}  // namespace

const CurlLibrary& Curl() {
    static const CurlLibrary library = Open();  // a throw leaves it unset, so the next call retries
    return library;
}

}  // namespace Engine::detail
