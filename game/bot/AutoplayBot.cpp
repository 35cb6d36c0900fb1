#include "game/bot/AutoplayBot.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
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
    bool Overlaps(const Span& o, float pad) const { return min < o.max + pad && o.min < max + pad; }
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

Engine::Entity* FindButtonEntity(const std::string& name) {
    Engine::Entity* e = Engine::Runtime::Current().Scenes().FindEntity(name);
    return e && e->ActiveInHierarchy() ? e : nullptr;
}

}  // namespace

AutoplayBot::AutoplayBot(Engine::Input::InputModule& input, BotDef def) : input_(input), def_(std::move(def)) {
    if (!def_.gameManager) throw std::invalid_argument("AutoplayBot: field 'gameManager' is not set");
    if (!def_.levels) throw std::invalid_argument("AutoplayBot: field 'levels' is not set");
    if (!def_.wallet) throw std::invalid_argument("AutoplayBot: field 'wallet' is not set");
    startedSub_ = Watch(def_.gameManager->onGameStarted, [this] {
        startedAt_ = Engine::Time::GameTime();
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

void AutoplayBot::Update() {
    Engine::SceneManager& scenes = Engine::Runtime::Current().Scenes();
    TarnGame::GameManager& game = *def_.gameManager;

    if (outcome_ != Outcome::None) {
        SetFinger(false);
        FinishLevel();
        return;
    }
    Player* player = scenes.FindFirstActive<Player>();
    if (!player || !scenes.FindFirstActive<FinishCut>()) {
        SetFinger(false);  // the level is still loading
        return;
    }
    auto* movement = player->GetEntity().GetComponent<PlayerMovement>();
    if (!game.IsGameStarted()) {
        // The first press starts the game (and, held, the descent); a blocked path lets go next frame.
        SetFinger(true);
        return;
    }
    if (movement && movement->IsReachedFinish()) {
        // The chop starts on a press made at the finish: a finger held on arrival is lifted once first.
        if (!atFinish_) {
            atFinish_ = true;
            if (holding_) {
                SetFinger(false);
                return;
            }
        }
        SetFinger(true);
        return;
    }
    SetFinger(def_.holdAlways || PathClear());
    if (holding_ && !def_.holdAlways) SteerWalkers();
}

void AutoplayBot::SteerWalkers() {
    // A walking character under the knife is led sideways with the stick the held finger has become,
    // then the finger returns to where it went down and the character stops.
    bool inPath = false;
    Engine::Runtime::Current().Scenes().ForEachComponent([&](Engine::Component& c) {
        auto* walker = dynamic_cast<CharacterInputHandler*>(&c);
        if (walker && walker->IsActiveAndEnabled() && std::abs(walker->GetTransform().Position().x) < kWalkerClearance)
            inPath = true;
        return !inPath;
    });
    if (inPath == steering_) return;
    steering_ = inPath;
    input_.PushFingerMove(kFinger, kTouchX + (inPath ? kSteerPixels : 0.0f), kTouchY);
}

bool AutoplayBot::PathClear() const {
    Engine::SceneManager& scenes = Engine::Runtime::Current().Scenes();
    Player* player = scenes.FindFirstActive<Player>();
    if (!player) return true;
    Engine::Entity& knife = player->GetEntity();
    const Engine::Collider* bladeCollider = nullptr;
    scenes.ForEachComponent([&](Engine::Component& c) {
        auto* box = dynamic_cast<Engine::BoxCollider*>(&c);
        if (box && box->IsActiveAndEnabled() && box->GetEntity().CompareTag("Slicer")) {
            bladeCollider = box;
            return false;
        }
        return true;
    });
    const auto* blade = dynamic_cast<const Engine::BoxCollider*>(bladeCollider);
    if (!blade) return true;

    std::vector<const LevelContent::MovingObstacle*> obstacles;
    scenes.ForEachComponent([&](Engine::Component& c) {
        if (auto* o = dynamic_cast<LevelContent::MovingObstacle*>(&c); o && o->IsActiveAndEnabled()) obstacles.push_back(o);
        return true;
    });
    if (obstacles.empty()) return true;

    Span bladeX{}, bladeY{};
    BoxSpans(*blade, blade->WorldCenter(), bladeX, bladeY);
    const auto* body = knife.GetComponent<Engine::Rigidbody>();
    const float dt = Engine::Time::FixedDeltaTime();
    const float gravity = std::abs(Engine::PhysicsWorld::Of(Engine::Runtime::Current()).Gravity().y);
    const float maxSpeed = player->gameConfigs->MAXVelocity();
    const float v0 = body && !body->IsKinematic() ? std::max(0.0f, -body->Velocity().y) : 0.0f;
    const double now = Engine::Time::GameTime();

    // The knife's drop after `t` seconds of holding from now, its speed capped as the descent caps it.
    auto dropAfter = [&](double t) {
        double y = 0, v = v0;
        for (double s = 0; s < t; s += dt) {
            const double step = std::min<double>(dt, t - s);
            v = std::min<double>(v + gravity * step, maxSpeed);
            y += v * step;
        }
        return static_cast<float>(y);
    };
    const float pad = def_.margin;
    for (const LevelContent::MovingObstacle* o : obstacles) {
        const auto* box = o->GetEntity().GetComponent<Engine::BoxCollider>();
        if (!box) continue;
        Span ox{}, oy{};
        BoxSpans(*box, o->GetTransform().Position(), ox, oy);
        if (bladeY.max < oy.min - pad) continue;                // already below it
        if (bladeY.min < oy.max + pad) continue;                // level with it: going on is the only way out
        const float toEnter = bladeY.min - (oy.max + pad);     // drop until the blade reaches it
        const float toLeave = bladeY.max - (oy.min - pad);     // drop until the blade is past it
        // Times of entering and leaving, found by stepping the fall forward.
        double tIn = -1, tOut = -1;
        for (double t = 0; t < 10.0; t += dt) {
            const float d = dropAfter(t);
            if (tIn < 0 && d >= toEnter) tIn = t;
            if (d >= toLeave) {
                tOut = t;
                break;
            }
        }
        if (tIn < 0 || tOut < 0) continue;
        // Clear over the whole crossing, a step either side.
        bool clear = true;
        for (double t = std::max(0.0, tIn - dt); t <= tOut + dt && clear; t += dt / 2) {
            const Engine::Vector3 at = o->PositionAt(now + t);
            const Span x{at.x - (ox.max - ox.min) / 2, at.x + (ox.max - ox.min) / 2};
            if (x.Overlaps(bladeX, pad)) clear = false;
        }
        if (clear) continue;
        // Not now: keep approaching while two more steps still stop short of it.
        if (dropAfter(2 * dt) + 0.02f < toEnter) continue;
        return false;
    }
    return true;
}

void AutoplayBot::FinishLevel() {
    const bool won = outcome_ == Outcome::Won;
    Engine::Entity* button = FindButtonEntity(won ? def_.nextButton : def_.retryButton);
    if (!button) return;  // the panel shows after its delay
    const auto* rect = button->GetComponent<Engine::RectTransform>();
    if (!rect) throw std::runtime_error("AutoplayBot: button '" + button->Name() + "' has no RectTransform to press");
    if (def_.onLevelPlayed) {
        LevelResult r;
        r.level = levelName_;
        r.virtualLevel = virtualLevel_;
        r.won = won;
        r.seconds = endedAt_ - startedAt_;
        r.coins = def_.wallet->CurrentCurrency();
        def_.onLevelPlayed(r);
    }
    ++played_;
    outcome_ = Outcome::None;
    atFinish_ = false;
    // A tap on the button's middle, as a player's finger: the press lands inside the next frame.
    const Engine::Rect area = rect->ScreenRect();
    const float scale = def_.pixelsPerUnit ? def_.pixelsPerUnit() : 1.0f;
    const float x = (area.x + area.width / 2) / scale, y = (area.y + area.height / 2) / scale;
    input_.PushFingerDown(kButtonFinger, x, y);
    input_.PushFingerUp(kButtonFinger, x, y);
}

}  // namespace GameAssets::Scripts::Bot
