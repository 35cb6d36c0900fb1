#pragma once
// Post: an HTTP POST of a text body with extra header fields, as a network operation producing the
// response body. A success delivers the body alone (no completion); a failure the error alone.
#include <memory>
#include <string>

#include "engine/services/HttpClient.h"
#include "game/services/NetworkOperation.h"

namespace TarnFramework::Network {

class Post final : public GameAssets::Scripts::Network::NetworkOperation<std::string> {
public:
    /// A POST of `postData` (sent as its UTF-8 bytes) to `url` with `headers`. The dictionary is shared
    /// with the caller, not copied: what it holds when Process runs is sent. EngineError for none.
    Post(std::string url, std::string postData, std::shared_ptr<Engine::HttpHeaders> headers);
    /// A POST of the one-byte body "0" with no extra header fields.
    explicit Post(std::string url);

    /// "HttpRequest: TarnFramework.Network.Post - url: " followed by the URL.
    std::string ToString() const override;
    /// Sends the request through the current runtime's HTTP client; each call sends one more request
    /// whose result goes to the same subscribers. A started request is not cancelled by Dispose; its
    /// result is dropped.
    void Process() override;

    const std::string& Url() const { return url; }
    const std::string& PostData() const { return postData; }
    const Engine::HttpHeaders& Headers() const { return *headers; }

private:
    std::string url;
    std::string postData;
    std::shared_ptr<Engine::HttpHeaders> headers;
};

}  // namespace TarnFramework::Network
