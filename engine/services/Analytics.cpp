/*
 * Passes the game's two reports to one shared SDK object, which Use swaps and never leaves null,
 * so the forwarding calls need no check.
 */
#include "engine/services/Analytics.h"

#include <utility>

namespace Engine {

namespace {
// Built on first call, so it is ready even during static initialisation; returned by reference so
// Use can replace it.
std::shared_ptr<AnalyticsSdk>& Current() {
    static std::shared_ptr<AnalyticsSdk> sdk = std::make_shared<NullAnalytics>();
    return sdk;
}
}  // namespace

void RecordingAnalytics::GameStarted(std::string_view levelName) {
    // The name is copied because the report outlives the caller's view.
    reports_.push_back({AnalyticsEvent::GameStarted, std::string(levelName), false, 0, std::nullopt});
}

void RecordingAnalytics::GameFinished(bool completed, float score, std::string_view levelName,
                                      const std::optional<AnalyticsProperties>& properties) {
    reports_.push_back({AnalyticsEvent::GameFinished, std::string(levelName), completed, score, properties});
}

void Analytics::GameStarted(std::string_view levelName) { Current()->GameStarted(levelName); }

void Analytics::GameFinished(bool completed, float score, std::string_view levelName,
                             const std::optional<AnalyticsProperties>& properties) {
    Current()->GameFinished(completed, score, levelName, properties);
}

std::shared_ptr<AnalyticsSdk> Analytics::Use(std::shared_ptr<AnalyticsSdk> sdk) {
    if (!sdk) sdk = std::make_shared<NullAnalytics>();
    return std::exchange(Current(), std::move(sdk));
}

// The reference dies with the SDK, which Use may release.
AnalyticsSdk& Analytics::Sdk() { return *Current(); }

}  // namespace Engine
