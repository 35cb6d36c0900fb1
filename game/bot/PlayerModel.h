#pragma once
// PlayerModel: a simulated person at the finger. It sees what the screen shows (the blade, each
// obstacle where it is now, whether it glows, which way it is going; never where it will be), acts on
// what it saw a reaction time ago (about 250 ms, drawn anew for every reaction), and presses or lets go
// a little early or late. Its own knife it leads by its usual reaction time, as people do with what
// they steer themselves. Two styles: careful waits above an obstacle until it is out of the way,
// going away and not glowing; greedy goes as soon as the way looks open and looks less far ahead.
// Everything it draws comes from its own seeded generator, so a seed always plays the same.
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace GameAssets::Scripts::Bot {

enum class PlayStyle { Careful, Greedy };

struct PlayerModelDef {
    PlayStyle style = PlayStyle::Careful;
    std::uint64_t seed = 0;
    /// Seconds from seeing to acting: mean and standard deviation (kept within 0.12 to 0.45 s).
    float reactionMean = 0.25f, reactionSpread = 0.06f;
    /// Standard deviation, in seconds, of a press or release coming early or late beyond the reaction.
    float timingNoise = 0.03f;
};

/// One obstacle as seen: the box around it, whether it glows, its sideways speed.
struct SeenObstacle {
    float x = 0, halfX = 0;   ///< centre and half width
    float y = 0, reachY = 0;  ///< centre height and how far above and below it may reach
    bool glows = false;
    float speedX = 0;         ///< m/s, from where it was a frame ago
};

/// What the screen shows at one moment.
struct SeenFrame {
    double time = 0;
    float bladeBottom = 0, bladeTop = 0, bladeHalfX = 0;
    float fallSpeed = 0;  ///< m/s downwards
    std::vector<SeenObstacle> obstacles;
};

class PlayerModel {
public:
    explicit PlayerModel(PlayerModelDef def);

    /// Records what the screen shows now; frames come in time order.
    void See(SeenFrame frame);
    /// Whether the finger is down after this moment, given whether it is down now. `forced` is what the
    /// person means to do whatever the obstacles (start the game, lift and press at the finish); it is
    /// still done a reaction late.
    bool Finger(double now, bool holding, std::optional<bool> forced = std::nullopt);
    /// Forgets what was seen (a new attempt).
    void Forget();

    /// Whether the person, seeing `frame`, wants the knife to drop.
    bool WantsToDrop(const SeenFrame& frame) const;
    /// The reaction time the next action will take.
    double Reaction() const { return reaction_; }

private:
    double Uniform();
    double Normal();
    double DrawReaction();

    PlayerModelDef def_;
    std::uint64_t state_;
    std::deque<SeenFrame> seen_;
    float fastestFall_ = 0;  // the knife's top speed as far as seen
    double reaction_;
    std::optional<bool> target_;
    double actAt_ = 0;
};

}  // namespace GameAssets::Scripts::Bot
