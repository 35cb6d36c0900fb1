#include "game/bot/AutoplayBot.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/InputModule.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Ui.h"
#include "game/character/CharacterInputHandler.h"
#include "game/effects/GameFeel.h"
#include "game/events/GameEvents.h"
#include "game/gameplay/GameConfigs.h"
#include "game/gameplay/FinishCut.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/Player.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/levelcontent/MovingObstacle.h"
#include "game/levels/LevelExtensions.h"
#include "game/levels/LevelSystem.h"
#include "game/ui/Currency.h"
#include "game/ui/CurrencyMovementHandler.h"

namespace GameAssets::Scripts::Bot {

namespace {

constexpr int kFinger = 7;
constexpr int kButtonFinger = 8;
// How far from the knife's line a walking character is led, and how far the finger drags to lead it.
constexpr float kWalkerClearance = 1.2f;
constexpr float kSteerPixels = 400;
// Where the bot's finger touches: the middle of a portrait screen, away from every button.
constexpr float kTouchX = 10, kTouchY = 10;

struct Span {
    float min, max;
};

// The world box of a box collider, assuming no rotation (true of blades and obstacles here).
void BoxSpans(const Engine::BoxCollider& box, const Engine::Vector3& centre, Span& x, Span& y) {
    const Engine::Vector3 half = box.Size() * box.GetTransform().LossyScale() * 0.5f;
    x = {centre.x - half.x, centre.x + half.x};
    y = {centre.y - half.y, centre.y + half.y};
}

Engine::Rx::Disposable Watch(Engine::Ref<Relay::GameEventBase>& event, std::function<void()> action) {
    return event->Subscribe([action = std::move(action)](const Engine::Rx::Unit&) { action(); });
}

// The first of `found` that is alive and active, in the order the scenes were walked.
template <class T>
T* FirstActive(const std::vector<Engine::Handle<T>>& found) {
    for (const auto& h : found)
        if (T* t = h.Get(); t && t->IsActiveAndEnabled()) return t;
    return nullptr;
}

// The knife's drop while held from now, stepped as the descent steps it (steps of `dt`, the last one
// shortened to end at the asked time), its speed capped. Asked for non-decreasing times, it keeps the
// whole steps already taken, so a search forward in time costs one step per time asked.
class Fall {
public:
    Fall(float v0, float gravity, float maxSpeed, float dt) : v_(v0), gravity_(gravity), maxSpeed_(maxSpeed), dt_(dt) {}

    float DropAfter(double t) {
        // Whole steps are the same for every later time, so they are taken once.
        while (s_ < t && t - s_ >= dt_) {
            v_ = std::min<double>(v_ + gravity_ * static_cast<double>(dt_), maxSpeed_);
            y_ += v_ * dt_;
            s_ += dt_;
        }
        double y = y_, v = v_;
        for (double s = s_; s < t; s += dt_) {
            const double step = std::min<double>(dt_, t - s);
            v = std::min<double>(v + gravity_ * step, maxSpeed_);
            y += v * step;
        }
        return static_cast<float>(y);
    }

private:
    double y_ = 0, v_, s_ = 0;
    float gravity_, maxSpeed_, dt_;
};

}  // namespace

// Handles to what the bot watches, in the order the loaded scenes are walked, as of one load revision.
struct AutoplayBot::SceneIndex {
    std::uint64_t revision = 0;
    bool built = false;
    std::vector<Engine::Handle<Player>> players;
    std::vector<Engine::Handle<FinishCut>> finishes;
    std::vector<Engine::Handle<Engine::BoxCollider>> blades;  // box colliders tagged "Slicer"
    struct Obstacle {
        Engine::Handle<LevelContent::MovingObstacle> behaviour;
        Engine::Handle<Engine::BoxCollider> box;  // its entity's box as of the index; looked up again if gone
    };
    std::vector<Obstacle> obstacles;
    std::vector<Engine::Handle<CharacterInputHandler>> walkers;
    Engine::Handle<Engine::Entity> nextButton, retryButton;
};

AutoplayBot::AutoplayBot(Engine::Input::InputModule& input, BotDef def)
    : input_(input), def_(std::move(def)), index_(std::make_unique<SceneIndex>()) {
    if (def_.model) model_.emplace(*def_.model);
    if (!def_.gameManager) throw std::invalid_argument("AutoplayBot: field 'gameManager' is not set");
    if (!def_.levels) throw std::invalid_argument("AutoplayBot: field 'levels' is not set");
    if (!def_.wallet) throw std::invalid_argument("AutoplayBot: field 'wallet' is not set");
    startedSub_ = Watch(def_.gameManager->onGameStarted, [this] {
        startedAt_ = Engine::Time::GameTime();
        shownAtStart_ = Shown();
        outcome_ = Outcome::None;
        atFinish_ = false;
        levelName_ = Level::LevelExtensions::LevelSceneName(def_.levels->CurrentLevelIndex() + 1);
        virtualLevel_ = def_.levels->VirtualLevelIndexForUI();
    });
    wonSub_ = Watch(def_.gameManager->onGameWon, [this] {
        outcome_ = Outcome::Won;
        endedAt_ = Engine::Time::GameTime();
    });
    lostSub_ = Watch(def_.gameManager->onGameLost, [this] {
        outcome_ = Outcome::Lost;
        endedAt_ = Engine::Time::GameTime();
    });
}

AutoplayBot::~AutoplayBot() {
    startedSub_.Dispose();
    wonSub_.Dispose();
    lostSub_.Dispose();
}

void AutoplayBot::SetFinger(bool down) {
    if (down == holding_) return;
    holding_ = down;
    steering_ = false;
    if (down)
        input_.PushFingerDown(kFinger, kTouchX, kTouchY);
    else
        input_.PushFingerUp(kFinger, kTouchX, kTouchY);
}

AutoplayBot::SceneIndex& AutoplayBot::Index() {
    Engine::SceneManager& scenes = Engine::Runtime::Current().Scenes();
    SceneIndex& index = *index_;
    if (index.built && index.revision == scenes.LoadRevision()) return index;
    index = SceneIndex{};
    index.revision = scenes.LoadRevision();
    index.built = true;
    // The tag and the behaviour base are cheap first tests; most components are neither a blade nor
    // one of the behaviours watched. Which watched kind a behaviour is depends on its class alone, so
    // each class is sorted once (by failed casts, the costly part) and then recognised by its type.
    scenes.ForEachComponent([&](Engine::Component& c) {
        if (c.GetEntity().CompareTag("Slicer")) {
            if (auto* b = dynamic_cast<Engine::BoxCollider*>(&c)) index.blades.emplace_back(b);
        }
        Engine::Behaviour* behaviour = c.AsBehaviour();
        if (!behaviour) return true;
        switch (KindOf(*behaviour)) {
            case Watched::Player: index.players.emplace_back(dynamic_cast<Player*>(behaviour)); break;
            case Watched::Finish: index.finishes.emplace_back(dynamic_cast<FinishCut*>(behaviour)); break;
            case Watched::Obstacle: {
                auto* o = dynamic_cast<LevelContent::MovingObstacle*>(behaviour);
                index.obstacles.push_back({o, o->GetEntity().GetComponent<Engine::BoxCollider>()});
                break;
            }
            case Watched::Walker: index.walkers.emplace_back(dynamic_cast<CharacterInputHandler*>(behaviour)); break;
            case Watched::None: break;
        }
        return true;
    });
    index.nextButton = scenes.FindEntity(def_.nextButton);
    index.retryButton = scenes.FindEntity(def_.retryButton);
    return index;
}

AutoplayBot::Watched AutoplayBot::KindOf(Engine::Behaviour& behaviour) {
    // By address: the same object means the same class (a class seen under two addresses is only
    // sorted twice), and comparing names would cost what the casts do.
    const std::type_info* type = &typeid(behaviour);
    for (const auto& [known, kind] : kinds_)
        if (known == type) return kind;
    Watched kind = Watched::None;
    if (dynamic_cast<Player*>(&behaviour)) kind = Watched::Player;
    else if (dynamic_cast<FinishCut*>(&behaviour)) kind = Watched::Finish;
    else if (dynamic_cast<LevelContent::MovingObstacle*>(&behaviour)) kind = Watched::Obstacle;
    else if (dynamic_cast<CharacterInputHandler*>(&behaviour)) kind = Watched::Walker;
    kinds_.emplace_back(type, kind);
    return kind;
}

void AutoplayBot::Update() {
    TarnGame::GameManager& game = *def_.gameManager;
    const SceneIndex& index = Index();

    if (outcome_ != Outcome::None) {
        SetFinger(false);
        FinishLevel(index);
        return;
    }
    Player* player = FirstActive(index.players);
    if (!player || !FirstActive(index.finishes)) {
        SetFinger(false);  // the level is still loading
        return;
    }
    PlayerMovement* movement = MovementOf(*player);
    if (!game.IsGameStarted()) {
        // The first press starts the game (and, held, the descent); a blocked path lets go next frame.
        Press(true);
        return;
    }
    if (movement && movement->IsReachedFinish()) {
        // The chop starts on a press made at the finish: a finger held on arrival is lifted once first.
        if (!atFinish_) {
            atFinish_ = true;
            liftedAtFinish_ = !holding_;
        }
        if (!holding_) liftedAtFinish_ = true;
        Press(liftedAtFinish_);
        return;
    }
    if (model_) {
        model_->See(Look(*player, index));
        SetFinger(model_->Finger(Engine::Time::GameTime(), holding_));
    } else {
        SetFinger(def_.holdAlways || PathClear(*player, index));
    }
    if (holding_ && !def_.holdAlways) SteerWalkers(index);
}

void AutoplayBot::Press(bool down) {
    SetFinger(model_ ? model_->Finger(Engine::Time::GameTime(), holding_, down) : down);
}

const Engine::BoxCollider* AutoplayBot::Blade(const SceneIndex& index) const {
    for (const auto& h : index.blades)
        if (const Engine::BoxCollider* box = h.Get(); box && box->IsActiveAndEnabled() && box->GetEntity().CompareTag("Slicer"))
            return box;
    return nullptr;
}

SeenFrame AutoplayBot::Look(const Player& player, const SceneIndex& index) const {
    // What a person sees: where things are now and were a frame ago, and which obstacles glow.
    SeenFrame f;
    const double now = Engine::Time::GameTime();
    f.time = now;
    if (const Engine::BoxCollider* blade = Blade(index)) {
        Span x{}, y{};
        BoxSpans(*blade, blade->WorldCenter(), x, y);
        f.bladeBottom = y.min;
        f.bladeTop = y.max;
        f.bladeHalfX = (x.max - x.min) / 2;
        if (const auto* body = player.GetEntity().GetComponent<Engine::Rigidbody>(); body && !body->IsKinematic())
            f.fallSpeed = std::max(0.0f, -body->Velocity().y);
    } else {
        f.bladeBottom = f.bladeTop = player.GetTransform().Position().y;
    }
    const double frame = Engine::Time::FixedDeltaTime();
    for (const auto& entry : index.obstacles) {
        const LevelContent::MovingObstacle* o = entry.behaviour.Get();
        if (!o || !o->IsActiveAndEnabled() || !entry.box.Get()) continue;
        const LevelContent::MovingObstacle::BoxPose pose = o->BoxPoseNow();
        const LevelContent::ObstacleBounds at = o->BoundsAt(now, pose), before = o->BoundsAt(now - frame, pose);
        const Engine::Entity* glow = o->glow.TryGet();
        f.obstacles.push_back({.x = at.centre.x, .halfX = at.half.x, .y = at.centre.y, .reachY = o->ReachHalfHeight(pose),
                               .glows = glow && glow->ActiveInHierarchy(),
                               .speedX = static_cast<float>((at.centre.x - before.centre.x) / frame)});
    }
    return f;
}

PlayerMovement* AutoplayBot::MovementOf(const Player& player) {
    if (PlayerMovement* m = movement_.Get(); m && &m->GetEntity() == &player.GetEntity()) return m;
    PlayerMovement* m = player.GetEntity().GetComponent<PlayerMovement>();
    movement_ = m;
    return m;
}

Engine::PhysicsWorld& AutoplayBot::World() {
    // Modules live as long as their runtime, so the world is found (or made) once per runtime.
    Engine::Runtime& runtime = Engine::Runtime::Current();
    if (!world_ || worldRuntime_ != &runtime) {
        world_ = &Engine::PhysicsWorld::Of(runtime);
        worldRuntime_ = &runtime;
    }
    return *world_;
}

void AutoplayBot::SteerWalkers(const SceneIndex& index) {
    // A walking character under the knife is led sideways with the stick the held finger has become,
    // then the finger returns to where it went down and the character stops.
    bool inPath = false;
    for (const auto& h : index.walkers) {
        const CharacterInputHandler* walker = h.Get();
        if (walker && walker->IsActiveAndEnabled() && std::abs(walker->GetTransform().Position().x) < kWalkerClearance) {
            inPath = true;
            break;
        }
    }
    if (inPath == steering_) return;
    steering_ = inPath;
    input_.PushFingerMove(kFinger, kTouchX + (inPath ? kSteerPixels : 0.0f), kTouchY);
}

bool AutoplayBot::PathClear(const Player& player, const SceneIndex& index) {
    const Engine::Entity& knife = player.GetEntity();
    const Engine::BoxCollider* blade = Blade(index);
    if (!blade) return true;
    const bool anyObstacle = std::any_of(index.obstacles.begin(), index.obstacles.end(), [](const auto& o) {
        const LevelContent::MovingObstacle* b = o.behaviour.Get();
        return b && b->IsActiveAndEnabled();
    });
    if (!anyObstacle) return true;

    Span bladeX{}, bladeY{};
    BoxSpans(*blade, blade->WorldCenter(), bladeX, bladeY);
    const auto* body = knife.GetComponent<Engine::Rigidbody>();
    const float dt = Engine::Time::FixedDeltaTime();
    const float gravity = std::abs(World().Gravity().y);
    const float maxSpeed = player.gameConfigs->MAXVelocity();
    const float v0 = body && !body->IsKinematic() ? std::max(0.0f, -body->Velocity().y) : 0.0f;
    const double now = Engine::Time::GameTime();

    const float pad = def_.margin;
    // Every obstacle asks the same fall the same times in the same order, so the drops are stepped
    // once for all of them and kept here.
    Fall fall(v0, gravity, maxSpeed, dt);
    std::vector<float>& drops = drops_;
    drops.clear();
    for (const auto& entry : index.obstacles) {
        const LevelContent::MovingObstacle* o = entry.behaviour.Get();
        if (!o || !o->IsActiveAndEnabled()) continue;
        const Engine::BoxCollider* box = entry.box.Get();
        if (!box) box = o->GetEntity().GetComponent<Engine::BoxCollider>();
        if (!box) continue;
        // Vertically, all the height it may sweep (a turning bar reaches as far as its corners).
        const LevelContent::MovingObstacle::BoxPose pose = o->BoxPoseNow();
        const float y = o->GetTransform().Position().y, reach = o->ReachHalfHeight(pose);
        const Span oy{y - reach, y + reach};
        if (bladeY.max < oy.min - pad) continue;                // already below it
        if (bladeY.min < oy.max + pad) continue;                // level with it: going on is the only way out
        const float toEnter = bladeY.min - (oy.max + pad);     // drop until the blade reaches it
        const float toLeave = bladeY.max - (oy.min - pad);     // drop until the blade is past it
        // Times of entering and leaving, found by stepping the fall forward.
        double tIn = -1, tOut = -1;
        std::size_t step = 0;
        for (double t = 0; t < 10.0; t += dt, ++step) {
            if (step == drops.size()) drops.push_back(fall.DropAfter(t));
            const float d = drops[step];
            if (tIn < 0 && d >= toEnter) tIn = t;
            if (d >= toLeave) {
                tOut = t;
                break;
            }
        }
        if (tIn < 0 || tOut < 0) continue;
        // Clear over the whole crossing, a step either side, asking the obstacle where it will be.
        if (o->ClearOfSpanX(now, std::max(0.0, tIn - dt), tOut + dt, dt / 2, bladeX.min, bladeX.max, pad, pose)) continue;
        // Not now: keep approaching while two more steps still stop short of it.
        if (Fall(v0, gravity, maxSpeed, dt).DropAfter(2 * dt) + 0.02f < toEnter) continue;
        return false;
    }
    return true;
}

LevelResult AutoplayBot::Shown() const {
    LevelResult r;
    const Engine::SceneManager& scenes = Engine::Runtime::Current().Scenes();
    if (const GameFeel* feel = scenes.FindFirstActive<GameFeel>()) {
        r.cuts = feel->GetTally().cuts;
        r.piecesKnocked = feel->GetTally().piecesKnocked;
        r.chopSlices = feel->GetTally().chopSlices;
    }
    if (const auto* coins = scenes.FindFirstActive<AppAssets::Scripts::CurrencyMovementHandler>())
        r.coinsFlown = coins->CoinsShown();
    return r;
}

void AutoplayBot::FinishLevel(const SceneIndex& index) {
    const bool won = outcome_ == Outcome::Won;
    Engine::Entity* button = (won ? index.nextButton : index.retryButton).Get();
    if (!button || !button->ActiveInHierarchy()) return;  // the panel shows after its delay
    const auto* rect = button->GetComponent<Engine::RectTransform>();
    if (!rect) throw std::runtime_error("AutoplayBot: button '" + button->Name() + "' has no RectTransform to press");
    // As a player's finger, it waits until the panel has come in far enough to take the press.
    const Engine::Rect shown = rect->ScreenRect();
    const Engine::Vector2 middle{shown.x + shown.width / 2, shown.y + shown.height / 2};
    if (Engine::HitTestButtons(Engine::Runtime::Current().Scenes(), middle) != button->GetComponent<Engine::Button>()) return;
    if (def_.onLevelPlayed) {
        LevelResult r;
        r.level = levelName_;
        r.virtualLevel = virtualLevel_;
        r.won = won;
        r.seconds = endedAt_ - startedAt_;
        r.coins = def_.wallet->CurrentCurrency();
        const LevelResult shown = Shown();
        r.cuts = shown.cuts - shownAtStart_.cuts;
        r.piecesKnocked = shown.piecesKnocked - shownAtStart_.piecesKnocked;
        r.chopSlices = shown.chopSlices - shownAtStart_.chopSlices;
        r.coinsFlown = shown.coinsFlown - shownAtStart_.coinsFlown;
        def_.onLevelPlayed(r);
    }
    ++played_;
    outcome_ = Outcome::None;
    atFinish_ = false;
    if (model_) model_->Forget();
    // A tap on the button's middle, as a player's finger: the press lands inside the next frame.
    const Engine::Rect area = rect->ScreenRect();
    const float scale = def_.pixelsPerUnit ? def_.pixelsPerUnit() : 1.0f;
    const float x = (area.x + area.width / 2) / scale, y = (area.y + area.height / 2) / scale;
    input_.PushFingerDown(kButtonFinger, x, y);
    input_.PushFingerUp(kButtonFinger, x, y);
}

}  // namespace GameAssets::Scripts::Bot
