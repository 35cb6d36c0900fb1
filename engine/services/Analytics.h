#pragma once
// Analytics: the publisher's two reports (a game started, a game finished) behind an interface,
// with a process-wide facade the game reports through.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

/// Extra name/value pairs a game-finished report may carry.
using AnalyticsProperties = std::map<std::string, std::string>;

enum class AnalyticsEvent { GameStarted, GameFinished };

/// One report as the game made it.
struct AnalyticsReport {
    AnalyticsEvent event = AnalyticsEvent::GameStarted;
    std::string levelName;
    bool completed = false;  // game finished only
    float score = 0;         // game finished only
    std::optional<AnalyticsProperties> properties;

    bool operator==(const AnalyticsReport&) const = default;
};

/// Receives the game's reports.
class AnalyticsSdk {
public:
    virtual ~AnalyticsSdk() = default;
    /// A game on `levelName` has started.
    virtual void GameStarted(std::string_view levelName) = 0;
    /// A game on `levelName` has ended, won when `completed`, with `score` and optional extras.
    virtual void GameFinished(bool completed, float score, std::string_view levelName,
                              const std::optional<AnalyticsProperties>& properties) = 0;
};

/// Discards every report; the default.
class NullAnalytics final : public AnalyticsSdk {
public:
    void GameStarted(std::string_view) override {}
    void GameFinished(bool, float, std::string_view, const std::optional<AnalyticsProperties>&) override {}
};

/// Keeps every report in memory, in order; for tests and headless runs.
class RecordingAnalytics final : public AnalyticsSdk {
public:
    void GameStarted(std::string_view levelName) override;
    void GameFinished(bool completed, float score, std::string_view levelName,
                      const std::optional<AnalyticsProperties>& properties) override;
    const std::vector<AnalyticsReport>& Reports() const { return reports_; }
    void Clear() { reports_.clear(); }

private:
    std::vector<AnalyticsReport> reports_;
};

/// The process-wide SDK the game reports through.
class Analytics {
public:
    static void GameStarted(std::string_view levelName);
    static void GameFinished(bool completed, float score, std::string_view levelName,
                             const std::optional<AnalyticsProperties>& properties = std::nullopt);
    /// Replaces the SDK (null restores the discarding one); returns the previous one.
    static std::shared_ptr<AnalyticsSdk> Use(std::shared_ptr<AnalyticsSdk> sdk);
    static AnalyticsSdk& Sdk();
};

}  // namespace Engine
