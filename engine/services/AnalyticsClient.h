#pragma once
// AnalyticsClient: the analytics SDK that keeps reports in a bounded queue file (JSON Lines in the
// data directory) and, when an endpoint is set, sends them in batches over HttpClient with
// exponential back-off. A report leaves the queue only after the endpoint answered with a 2xx.
//
// What is sent: an install id, a per-install report number, the event, the level name, and for a
// finished game the completed flag, the score and any extra properties. The install id is 128
// random bits drawn once, from the operating system's random source, the first time a data
// directory is used, and stored in it: it links the reports of one installation to each other.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/DataFiles.h"
#include "engine/core/Runtime.h"
#include "engine/services/Analytics.h"
#include "engine/services/HttpClient.h"

namespace Engine {

struct AnalyticsClientDef {
    /// Where the queue and the install id live; required.
    std::filesystem::path dataDirectory;
    /// Where batches are POSTed; empty (the default) keeps reports queued locally.
    std::string endpoint;
    /// Extra header fields of every batch.
    HttpHeaders headers;
    /// Largest queue file, in bytes; the oldest reports are dropped beyond it.
    std::size_t maxQueueBytes = 256u * 1024;
    /// Longest report line, in bytes; longer ones are dropped and counted, in the file and when made.
    std::size_t maxReportBytes = 16u * 1024;
    /// Most reports per batch.
    std::size_t batchSize = 50;
    /// The wait after the first failed batch; it doubles per failure up to maxRetrySeconds.
    double firstRetrySeconds = 2;
    double maxRetrySeconds = 300;
};

class AnalyticsClient final : public AnalyticsSdk {
public:
    /// Opens (or creates) the queue in the data directory. `http` is needed only with an endpoint;
    /// once it is destroyed nothing more is sent. Throws EngineError when the directory cannot be used.
    AnalyticsClient(AnalyticsClientDef def, HttpClient* http);
    ~AnalyticsClient() override;
    AnalyticsClient(const AnalyticsClient&) = delete;
    AnalyticsClient& operator=(const AnalyticsClient&) = delete;

    void GameStarted(std::string_view levelName) override;
    void GameFinished(bool completed, float score, std::string_view levelName,
                      const std::optional<AnalyticsProperties>& properties) override;

    /// Starts the next batch when one is due; never waits. `nowSeconds` is any monotonic clock.
    void Update(double nowSeconds);

    std::size_t QueuedCount() const { return queue_.size(); }
    /// Bytes of the queue file (every report line with its newline).
    std::size_t QueuedBytes() const { return queuedBytes_; }
    /// Reports dropped over the size bounds (or unreadable in the file), over the install's life.
    std::uint64_t DroppedCount() const { return dropped_; }
    const std::string& InstallId() const { return installId_; }
    bool Sending() const { return inFlight_ != nullptr; }
    /// Batches failed in a row since the last success.
    int ConsecutiveFailures() const { return failures_; }
    /// The earliest time (on Update's clock) the next batch may start.
    double NextAttemptAt() const { return nextAttemptAt_; }

    static std::filesystem::path QueueFile(const std::filesystem::path& dataDirectory);
    static std::filesystem::path StateFile(const std::filesystem::path& dataDirectory);

private:
    struct Entry {
        std::uint64_t seq;
        std::string line;  // one JSON object, no newline
    };
    void Enqueue(std::string_view event, std::string_view levelName, const bool* completed, const float* score,
                 const std::optional<AnalyticsProperties>* properties);
    void LoadState();
    void LoadQueue();
    void SaveState();
    void WriteState();
    bool StateFileCurrent() const;
    void RewriteQueue();
    void OnBatchAnswered(bool delivered);
    void Renumber();

    AnalyticsClientDef def_;
    HttpClient* http_;
    AppendFile queueFile_;
    std::weak_ptr<const void> httpAlive_;
    std::deque<Entry> queue_;
    std::size_t queuedBytes_ = 0;
    std::uint64_t dropped_ = 0;
    std::uint64_t nextSeq_ = 1;
    std::string installId_;
    std::shared_ptr<HttpRequest> inFlight_;
    std::uint64_t batchLast_ = 0;  // the highest report number in the batch under way
    int failures_ = 0;
    double lastNow_ = 0;
    double nextAttemptAt_ = 0;
    // What the state file holds, as read or last written; its numbering counts as current while the
    // queue file's last report carries it on.
    struct SavedState {
        std::string installId;
        std::uint64_t nextSeq = 0;
        std::uint64_t dropped = 0;
    };
    std::optional<SavedState> savedState_;
    bool warnedWrite_ = false;
    bool queueFileStale_ = false;  // a write failed; the next write rewrites the whole file
    bool queueRefused_ = false;    // the queue file was a link or not a regular file: never touched
};

/// Drives an AnalyticsClient from the frame loop on unscaled time.
class AnalyticsModule final : public RuntimeModule {
public:
    explicit AnalyticsModule(std::shared_ptr<AnalyticsClient> client) : client_(std::move(client)) {}
    void LateFrame() override;
    AnalyticsClient& Client() { return *client_; }

private:
    std::shared_ptr<AnalyticsClient> client_;
};

}  // namespace Engine
