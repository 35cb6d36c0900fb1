/*
 * Turns a callback-based HTTP POST into a cold Observable. Both overloads hand MakePost a function
 * that yields the client, and it is called inside the subscribe function, so lookup and sending
 * wait for a subscriber.
 */
#include "engine/services/ObservableHttp.h"

#include <functional>
#include <memory>

namespace Engine::Rx {

namespace {

Observable<std::string> MakePost(std::function<HttpClient&()> client, std::string url, std::string body,
                                 HttpHeaders headers, HttpProgressCallback progress) {
    return Observable<std::string>([client = std::move(client), url = std::move(url), body = std::move(body),
                                    headers = std::move(headers),
                                    progress = std::move(progress)](Observer<std::string> down) {
        // The captured texts are passed on, not moved out, so a later subscription can send the
        // same request again.
        auto request = client().Post(url, body, headers, progress);
        request->Subscribe({[down](const std::string& text) { down.Next(text); },
                            [down](const HttpError& error) { down.Error(std::make_exception_ptr(error)); },
                            [down] { down.Completed(); }});
        std::weak_ptr<HttpRequest> weak = request;  // the client keeps it alive while it runs
        // Holds only a weak reference, so a kept Disposable does not prolong the request's life;
        // once the request is gone, lock() gives null and disposing does nothing.
        return Disposable([weak] {
            if (auto r = weak.lock()) r->Cancel();
        });
    });
}

}  // namespace

Observable<std::string> HttpPost(HttpClient& client, std::string url, std::string body, HttpHeaders headers,
                                 HttpProgressCallback progress) {
    // The lambda copies this pointer, not the client.
    HttpClient* c = &client;
    return MakePost([c]() -> HttpClient& { return *c; }, std::move(url), std::move(body), std::move(headers),
                    std::move(progress));
}

Observable<std::string> HttpPost(std::string url, std::string body, HttpHeaders headers,
                                 HttpProgressCallback progress) {
    return MakePost([]() -> HttpClient& { return HttpClient::Current(); }, std::move(url), std::move(body),
                    std::move(headers), std::move(progress));
}

}  // namespace Engine::Rx
