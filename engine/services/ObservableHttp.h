#pragma once
// The HTTP POST as a reactive stream, for code written against engine/rx.
#include <string>

#include "engine/rx/Observable.h"
#include "engine/services/HttpClient.h"

namespace Engine::Rx {

/// A POST as a cold stream: each subscription sends its own request through `client`, then gets
/// the response body and completion, or an HttpError (as the error) alone. Disposing the
/// subscription cancels that request. `client` must outlive every subscription.
Observable<std::string> HttpPost(HttpClient& client, std::string url, std::string body, HttpHeaders headers = {},
                                 HttpProgressCallback progress = {});

/// The same through the current runtime's HttpClient, looked up at each subscription; subscribing
/// without one throws EngineError.
Observable<std::string> HttpPost(std::string url, std::string body, HttpHeaders headers = {},
                                 HttpProgressCallback progress = {});

}  // namespace Engine::Rx
