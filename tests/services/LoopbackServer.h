#pragma once
// A cpp-httplib server on an ephemeral loopback port, run on its own thread for the length of a test,
// and helpers that pump a client until a condition holds.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/services/HttpClient.h"

namespace TestSupport {

struct ReceivedRequest {
    std::string path;
    std::string body;
    httplib::Headers headers;
};

class LoopbackServer {
public:
    LoopbackServer() {
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    /// Answers POST `path` with `status` and `body`, recording each request.
    void Answer(const std::string& path, int status, std::string body) {
        server_.Post(path, [this, status, body](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            res.status = status;
            res.set_content(body, "text/plain");
        });
    }
    /// Answers POST `path` with "echo:" and the request body.
    void Echo(const std::string& path) {
        server_.Post(path, [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            res.set_content("echo:" + req.body, "text/plain");
        });
    }
    /// Answers POST `path` only when the server shuts down.
    void Hang(const std::string& path) {
        server_.Post(path, [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            res.set_content("late", "text/plain");
        });
    }
    /// Installs a custom handler.
    void Handle(const std::string& path, httplib::Server::Handler handler) { server_.Post(path, std::move(handler)); }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int Port() const { return port_; }

    std::vector<ReceivedRequest> Received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    std::size_t ReceivedCount() const {
        std::lock_guard lock(mutex_);
        return received_.size();
    }
    void Record(const httplib::Request& req) {
        std::lock_guard lock(mutex_);
        received_.push_back({req.path, req.body, req.headers});
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<ReceivedRequest> received_;
};

/// Pumps until `done` holds; false when it still does not after a generous bound.
inline bool PumpUntil(Engine::HttpClient& client, const std::function<bool()>& done,
                      std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        client.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// Collects every signal an observer receives, in order.
struct SignalLog {
    std::vector<std::string> signals;
    Engine::HttpObserver Observer() {
        return {[this](const std::string& body) { signals.push_back("next:" + body); },
                [this](const Engine::HttpError& e) {
                    signals.push_back("error:" + std::string(Engine::HttpErrorKindName(e.Kind())));
                    lastError = e.what();
                    lastStatus = e.StatusCode();
                },
                [this] { signals.push_back("completed"); }};
    }
    std::string lastError;
    long lastStatus = 0;
};

}  // namespace TestSupport
