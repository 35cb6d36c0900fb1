#include "game/services/Post.h"

#include "engine/services/ObservableHttp.h"

namespace TarnFramework::Network {

Post::Post(std::string url_, std::string postData_, std::shared_ptr<Engine::HttpHeaders> headers_)
    : url(std::move(url_)), postData(std::move(postData_)), headers(std::move(headers_)) {
    if (!headers) throw Engine::EngineError(ToString() + ": field 'headers': no header dictionary");
}

Post::Post(std::string url_) : Post(std::move(url_), "0", std::make_shared<Engine::HttpHeaders>()) {}

std::string Post::ToString() const { return "HttpRequest: TarnFramework.Network.Post - url: " + url; }

void Post::Process() {
    // std::string already holds UTF-8 bytes; the body is sent as they are, without a terminator.
    auto weak = WeakSubject();
    // The subscription is not kept: the request runs to its end, and only its signals are forwarded
    // (the HTTP stream's completion is not).
    Engine::Rx::HttpPost(url, postData, *headers)
        .Subscribe(Engine::Rx::Observer<std::string>(
            [weak](const std::string& body) { Next(weak.lock(), body); },
            [weak](std::exception_ptr e) { Fail(weak.lock(), e); }));
}

}  // namespace TarnFramework::Network
