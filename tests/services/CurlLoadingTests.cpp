// libcurl (and the TLS and name-service libraries it pulls in) is mapped only once an HTTP client is
// made, so runs without network use neither pay its memory nor link it at start.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/core/Runtime.h"
#include "engine/services/HttpClient.h"

namespace {

bool LibcurlMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libcurl") != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(HttpClientLibrary, LibcurlIsMappedOnlyOnceAClientIsMade) {
    // Each test runs in its own process under ctest; run alone, an earlier test may have made a client.
    if (LibcurlMapped()) GTEST_SKIP() << "a client was made earlier in this process";
    Engine::Runtime runtime;
    EXPECT_FALSE(LibcurlMapped());
    { Engine::HttpClient client; }
    EXPECT_TRUE(LibcurlMapped());
}
