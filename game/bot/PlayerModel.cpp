#include "game/bot/PlayerModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace GameAssets::Scripts::Bot {
namespace {

// How far above an obstacle's top the person means to stop when the way is shut; where the knife
// really stops also depends on how far this reaction is off the usual one (at 9 m/s, 0.54 m per 60 ms).
constexpr float kCarefulLook = 1.8f, kGreedyLook = 0.8f;
// Room kept sideways between blade and obstacle when judging whether the way is open.
constexpr float kCarefulRoom = 0.15f, kGreedyRoom = 0.05f;
// Slower than this (m/s) an obstacle reads as resting.
constexpr float kResting = 0.05f;
constexpr double kShortestReaction = 0.12, kLongestReaction = 0.45;

std::uint64_t Mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

// The seed is mixed first: splitmix64 streams of neighbouring raw seeds are the same stream shifted.
PlayerModel::PlayerModel(PlayerModelDef def) : def_(def), state_(Mix(Mix(def.seed) + 0x2545F4914F6CDD1Dull)), reaction_(DrawReaction()) {}

double PlayerModel::Uniform() {
    // splitmix64: small, fast and the same on every platform.
    return static_cast<double>(Mix(state_ += 0x9E3779B97F4A7C15ull) >> 11) * 0x1.0p-53;
}

double PlayerModel::Normal() {
    const double u = std::max(Uniform(), 1e-12), v = Uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * v);
}

double PlayerModel::DrawReaction() {
    return std::clamp(def_.reactionMean + def_.reactionSpread * Normal(), kShortestReaction, kLongestReaction);
}

void PlayerModel::See(SeenFrame frame) {
    fastestFall_ = std::max(fastestFall_, frame.fallSpeed);
    seen_.push_back(std::move(frame));
    // Keep what the slowest reaction may still look back to.
    while (seen_.size() > 2 && seen_[1].time < seen_.back().time - kLongestReaction - 0.05) seen_.pop_front();
}

void PlayerModel::Forget() {
    seen_.clear();
    target_.reset();
}

bool PlayerModel::Finger(double now, bool holding, std::optional<bool> forced) {
    // What was on screen a reaction ago decides what the finger does now.
    const SeenFrame* then = nullptr;
    for (const SeenFrame& f : seen_)
        if (f.time <= now - reaction_ + 1e-9) then = &f;
    bool want = holding;
    if (forced) want = *forced;
    else if (then) want = WantsToDrop(*then);
    else return holding;  // nothing seen long enough ago to act on
    if (!target_ || *target_ != want) {
        target_ = want;
        actAt_ = now + std::abs(def_.timingNoise * Normal());
    }
    if (want == holding || now < actAt_) return holding;
    reaction_ = DrawReaction();
    return want;
}

bool PlayerModel::WantsToDrop(const SeenFrame& f) const {
    const bool careful = def_.style == PlayStyle::Careful;
    const float look = careful ? kCarefulLook : kGreedyLook;
    const float room = careful ? kCarefulRoom : kGreedyRoom;
    // Where the knife will be when a decision taken now lands: falling, it is that far on already; at
    // rest, a press would take it as far (at the speed it has been seen to reach) before a lift could stop it.
    const float lead = std::max(f.fallSpeed, fastestFall_) * def_.reactionMean;
    for (const SeenObstacle& o : f.obstacles) {
        const float top = o.y + o.reachY, bottom = o.y - o.reachY;
        if (f.bladeTop < bottom) continue;      // passed
        if (f.bladeBottom < top) return true;   // level with it: going on is the only way out
        const float above = f.bladeBottom - lead - top;
        if (above > look) continue;             // too far below to mind yet
        const bool inWay = std::abs(o.x) < o.halfX + f.bladeHalfX + room;
        if (inWay) return false;
        if (careful) {
            if (o.glows) return false;
            const bool resting = std::abs(o.speedX) < kResting;
            const bool goingAway = o.x * o.speedX > 0;
            if (!resting && !goingAway) return false;
        }
    }
    return true;
}

}  // namespace GameAssets::Scripts::Bot
