#pragma once
// AutoplayBot: plays the game through the same finger a player uses. It holds while the blade's way
// down is clear and lets go when a moving obstacle would be under the blade before the knife has passed
// it (obstacles move as a pure function of time, so it asks them where they will be); at the finish it
// holds until the cylinder has arrived. A walking character in the knife's way is led aside with the
// stick the held finger drives. After a win or a loss it presses the panel's button. Given a player
// model (PlayerModel.h) it plays as a simulated person instead: late, a little off, and only on what
// the screen shows.
//
// What it watches (the knife, the finish, the blade, obstacles, walkers, the panel buttons) is indexed
// once each time the loaded scenes change, not searched for every frame; the index holds handles and
// is checked for activity every frame. Components made after a load (cut pieces, effects, pooled
// copies) are never among what it watches.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/rx/Disposable.h"
#include "game/bot/PlayerModel.h"

namespace Engine {
class Behaviour;
class BoxCollider;
class PhysicsWorld;
class Runtime;
}
namespace Engine::Input {
class InputModule;
}
namespace TarnGame {
class GameManager;
}
namespace TarnGame::LevelSystem {
class LevelSystem;
}
namespace Framework::Game::Currency {
class Currency;
}
class Player;
class PlayerMovement;

namespace GameAssets::Scripts::Bot {

/// One level played to its end.
struct LevelResult {
    std::string level;       ///< the level scene's name, "Level3"
    int virtualLevel = 0;    ///< levels passed before this one (the counter shown and reported)
    bool won = false;
    double seconds = 0;      ///< game time from the game start to its end
    int coins = 0;           ///< the wallet's balance once the result panel shows
    // What the level showed, from its start to its result panel.
    int cuts = 0;           ///< food cut by the blade
    int piecesKnocked = 0;  ///< loose pieces knocked off
    int chopSlices = 0;     ///< slices chopped off the finish food
    int coinsFlown = 0;     ///< coins sent flying to the counter
};

/// The bot's wiring: the shared assets it watches and what it does.
struct BotDef {
    TarnGame::GameManager* gameManager = nullptr;
    TarnGame::LevelSystem::LevelSystem* levels = nullptr;
    Framework::Game::Currency::Currency* wallet = nullptr;
    /// Never lets go on the way down and never steers (the naive player). At the finish it still lifts
    /// once and presses again, since the chop only starts on a press made there.
    bool holdAlways = false;
    /// Names of the entities whose Button the bot presses after a win and after a loss.
    std::string nextButton = "NextButton";
    std::string retryButton = "RetryButton";
    /// A simulated person plays instead of the look-ahead: reacting late to what the screen shows.
    std::optional<PlayerModelDef> model;
    /// Extra room, in metres, kept between the blade and an obstacle sideways and vertically.
    float margin = 0.12f;
    /// Converts drawable pixels to finger units (the window's high-DPI scale); none means 1.
    std::function<float()> pixelsPerUnit;
    /// Called with each level's result when its result panel shows.
    std::function<void(const LevelResult&)> onLevelPlayed;
};

class AutoplayBot {
public:
    /// Validates the wiring: every asset must be set (std::invalid_argument naming the field otherwise).
    AutoplayBot(Engine::Input::InputModule& input, BotDef def);
    ~AutoplayBot();
    AutoplayBot(const AutoplayBot&) = delete;
    AutoplayBot& operator=(const AutoplayBot&) = delete;

    /// Decides this frame's finger and presses result buttons; call once before each runtime step.
    void Update();

    /// Whether the bot's finger is down.
    bool Holding() const { return holding_; }
    /// Levels played to their end so far.
    int LevelsPlayed() const { return played_; }

private:
    enum class Outcome { None, Won, Lost };
    /// What the index keeps a behaviour as.
    enum class Watched { None, Player, Finish, Obstacle, Walker };
    struct SceneIndex;
    void SetFinger(bool down);
    /// Puts the finger down or lifts it: at once, or a reaction late when a player model plays.
    void Press(bool down);
    const Engine::BoxCollider* Blade(const SceneIndex& index) const;
    /// What the screen shows now, for the player model.
    SeenFrame Look(const Player& player, const SceneIndex& index) const;
    /// Brings the index up to date with the loaded scenes.
    SceneIndex& Index();
    /// The watched kind of a behaviour's class, worked out once per class.
    Watched KindOf(Engine::Behaviour& behaviour);
    bool PathClear(const Player& player, const SceneIndex& index);
    void SteerWalkers(const SceneIndex& index);
    void FinishLevel(const SceneIndex& index);
    /// The effect tallies so far (the per-level fields of a result, counted since the run started).
    LevelResult Shown() const;
    /// The knife's movement behaviour, kept while it stays on the knife's entity.
    PlayerMovement* MovementOf(const Player& player);
    /// The running runtime's physics world, looked up once per runtime.
    Engine::PhysicsWorld& World();

    Engine::Input::InputModule& input_;
    BotDef def_;
    std::unique_ptr<SceneIndex> index_;
    std::optional<PlayerModel> model_;
    // The knife's drop after each fixed step from now, shared by the obstacles of one look-ahead.
    std::vector<float> drops_;
    std::vector<std::pair<const std::type_info*, Watched>> kinds_;
    Engine::Handle<PlayerMovement> movement_;
    Engine::Runtime* worldRuntime_ = nullptr;
    Engine::PhysicsWorld* world_ = nullptr;
    Engine::Rx::Disposable wonSub_, lostSub_, startedSub_;
    Outcome outcome_ = Outcome::None;
    bool holding_ = false;
    bool steering_ = false;
    bool atFinish_ = false;
    bool liftedAtFinish_ = false;
    double startedAt_ = 0;
    LevelResult shownAtStart_;  // the effect tallies when the level started
    double endedAt_ = 0;
    std::string levelName_;
    int virtualLevel_ = 0;
    int played_ = 0;
};

}  // namespace GameAssets::Scripts::Bot
