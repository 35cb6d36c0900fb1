// The effects around play, in the shipped game played by the bot: the finish food is chopped into
// slices, the coins fly on screen to the counter's icon, slow motions give the time scale back (also
// when the level reloads in the middle of one), and nothing the effects make piles up over many levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Autoplay.h"
#include "engine/core/Entity.h"
#include "engine/core/Time.h"
#include "engine/core/TimeWarp.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Particles.h"
#include "engine/render/Screen.h"
#include "engine/render/Ui.h"
#include "game/effects/FinishChop.h"
#include "game/effects/GameFeel.h"
#include "game/levels/LevelLoader.h"
#include "game/ui/Currency.h"
#include "game/ui/CurrencyMovementHandler.h"
#include "support/ShippedContent.h"

using GameAssets::Scripts::Bot::LevelResult;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct ShippedPlay : TestSupport::ShippedContent {
    explicit ShippedPlay(const std::string& mode = "bot", const std::vector<std::pair<std::string, int>>& stored = {})
        : ShippedContent(stored) {
        bot = Slicefall::MakeBot(*content, *input, mode, [this](const LevelResult& r) { results.push_back(r); });
        AddModules();
        runtime.Start();
    }
    void Frame() {
        bot->Update();
        runtime.Step(kFrame);
    }
    /// Frames until `levels` results are in (or errors, or a time limit).
    void PlayLevels(std::size_t levels, const std::function<void()>& eachFrame = {}) {
        for (int frame = 0; frame < 60 * 60 * static_cast<int>(levels) && results.size() < levels && errors.empty(); ++frame) {
            Frame();
            if (eachFrame) eachFrame();
        }
    }
    template <class T>
    int Count() {
        int n = 0;
        runtime.Scenes().ForEachComponent([&](Engine::Component& c) {
            if (dynamic_cast<T*>(&c)) ++n;
            return true;
        });
        return n;
    }

    std::unique_ptr<GameAssets::Scripts::Bot::AutoplayBot> bot;
    std::vector<LevelResult> results;
};

std::size_t ShippedLevelCount() {
    std::ifstream in(std::string(SLICEFALL_CONTENT) + "/build.json");
    const nlohmann::json build = nlohmann::json::parse(in);
    std::size_t count = 0;
    for (const auto& name : build["scenes"]) count += name.get<std::string>().starts_with("Level") ? 1 : 0;
    return count;
}

Engine::Vector2 Centre(const Engine::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

}  // namespace

TEST(Feel, AWonLevelChopsRealSlicesOffTheFinishFood) {
    ShippedPlay play;
    int mostSlices = 0, slicesSeen = 0, toppled = 0;
    float foodLength = 0, shortestFood = INFINITY;  // along the food's own axis
    play.PlayLevels(1, [&] {
        const auto* chop = play.runtime.Scenes().FindFirstActive<FinishChop>();
        if (!chop) return;
        mostSlices = chop->Slices();
        const auto* food = chop->finish->finishCylinder.TryGet();
        if (!food) return;
        const float now = food->GetComponent<Engine::MeshFilter>()->GetMesh()->ComputeBounds().Size().y;
        if (foodLength == 0) foodLength = now;
        shortestFood = std::min(shortestFood, now);
        // Each slice is a mesh of its own in the level, drawn with the inside on its cut faces, and
        // it has turned over onto its face once it has fallen (the food lies along x: a slice stands
        // with its cut faces along x, and lies with them facing up).
        int slices = 0, flat = 0;
        play.runtime.Scenes().ForEachComponent([&](Engine::Component& c) {
            auto* filter = dynamic_cast<Engine::MeshFilter*>(&c);
            if (!filter || !c.GetEntity().ActiveInHierarchy() || c.GetEntity().Name() != "FinishCylinderSlice") return true;
            const auto* renderer = c.GetEntity().GetComponent<Engine::MeshRenderer>();
            if (!renderer || renderer->materials.size() < filter->GetMesh()->SubMeshCount() ||
                filter->GetMesh()->TriangleCount() == 0)
                return true;
            ++slices;
            const Engine::Quaternion q = c.GetEntity().GetTransform().Rotation();
            const Engine::Vector3 axis = q * Engine::Vector3(0, 1, 0);  // the food's length in the slice
            flat += std::abs(axis.y) > 0.95f ? 1 : 0;
            return true;
        });
        slicesSeen = std::max(slicesSeen, slices);
        if (slices > 0) toppled = flat;
    });
    ASSERT_TRUE(play.errors.empty()) << play.errors.front();
    ASSERT_EQ(play.results.size(), 1u);
    const LevelResult& r = play.results.front();
    EXPECT_TRUE(r.won);
    EXPECT_GE(r.chopSlices, 3);
    EXPECT_EQ(r.chopSlices, mostSlices) << "the line reports what the chop cut";
    EXPECT_EQ(slicesSeen, r.chopSlices);
    EXPECT_EQ(toppled, r.chopSlices) << "every slice lies on its face by the time the panel shows";
    EXPECT_LT(shortestFood, foodLength - 3 * 0.1f) << "the food left is the food less its slices";
}

TEST(Feel, ChopsAfterTheFeelIsSwitchedOffAreNotTalliedOnIt) {
    // The chop keeps the feel it found at its first stroke; one switched off since is not used.
    ShippedPlay play;
    Engine::Handle<GameFeel> feel;  // the level's scene goes away after its result
    int slicesWhenOff = -1, tallyWhenOff = 0, slicesSeen = 0, tallySeen = 0;
    play.PlayLevels(1, [&] {
        const auto* chop = play.runtime.Scenes().FindFirstActive<FinishChop>();
        if (!chop) return;
        if (GameFeel* f = feel.Get()) {
            slicesSeen = chop->Slices();
            tallySeen = f->GetTally().chopSlices;
            return;
        }
        if (slicesWhenOff >= 0 || chop->Slices() < 1) return;
        GameFeel* f = play.runtime.Scenes().FindFirstActive<GameFeel>();
        ASSERT_NE(f, nullptr);
        feel = f;
        slicesWhenOff = chop->Slices();
        tallyWhenOff = f->GetTally().chopSlices;
        f->SetEnabled(false);
    });
    ASSERT_TRUE(play.errors.empty()) << play.errors.front();
    ASSERT_GE(slicesWhenOff, 1) << "the level was chopped";
    EXPECT_GT(slicesSeen, slicesWhenOff) << "chops went on after the feel was switched off";
    EXPECT_EQ(tallySeen, tallyWhenOff);
}

TEST(Feel, WonCoinsFlyOnScreenFromTheFoodToTheCounterIcon) {
    ShippedPlay play;
    Engine::Entity* icon = nullptr;
    std::vector<Engine::Vector2> firstSeen, lastSeen;  // per coin, on screen
    float biggestIcon = 0;
    std::string counterWhenLanded;
    play.PlayLevels(1, [&] {
        auto* handler = play.runtime.Scenes().FindFirstActive<AppAssets::Scripts::CurrencyMovementHandler>();
        if (!handler) return;
        icon = handler->target.TryGet();
        const Engine::Entity& stock = handler->GetEntity();
        for (std::size_t k = 0; k < stock.ChildCount(); ++k) {
            if (k >= firstSeen.size()) firstSeen.emplace_back(-1, -1), lastSeen.emplace_back(-1, -1);
            const Engine::Entity& coin = stock.Child(k);
            if (!coin.ActiveSelf()) continue;
            const Engine::Vector2 at = Centre(coin.GetComponent<Engine::RectTransform>()->ScreenRect());
            if (firstSeen[k].x < 0) firstSeen[k] = at;
            lastSeen[k] = at;
        }
        if (icon) biggestIcon = std::max(biggestIcon, icon->GetTransform().LocalScale().x);
        if (counterWhenLanded.empty() && handler->CoinsShown() > 0 && handler->FlyingCount() == 0)
            play.runtime.Scenes().ForEachComponent([&](Engine::Component& c) {
                if (auto* label = dynamic_cast<Engine::Label*>(&c); label && c.GetEntity().Name() == "Coins")
                    counterWhenLanded = label->GetText();
                return true;
            });
    });
    ASSERT_TRUE(play.errors.empty()) << play.errors.front();
    ASSERT_EQ(play.results.size(), 1u);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(play.results.front().coinsFlown, 10);
    const Engine::Vector2 goal = Centre(icon->GetComponent<Engine::RectTransform>()->ScreenRect());
    const float screenHeight = static_cast<float>(Engine::Screen::Height());
    int flown = 0;
    for (std::size_t k = 0; k < firstSeen.size(); ++k) {
        if (firstSeen[k].x < 0) continue;
        ++flown;
        // Shown below the middle of the screen, where the food is, and last seen at the icon.
        EXPECT_LT(firstSeen[k].y, screenHeight / 2) << "coin " << k;
        EXPECT_LT(glm::distance(lastSeen[k], goal), glm::distance(firstSeen[k], goal) * 0.25f) << "coin " << k;
    }
    EXPECT_EQ(flown, 10);
    EXPECT_GT(biggestIcon, 1.1f) << "each landing bumps the icon";
    EXPECT_FLOAT_EQ(icon->GetTransform().LocalScale().x, 1.0f) << "and it settles back";
    EXPECT_EQ(counterWhenLanded, "10") << "the counter shows the balance the coins were credited to";
}

TEST(Feel, SlowMotionsGiveTheTimeScaleBackAlsoWhenTheLevelReloadsDuringOne) {
    struct Case {
        const char* name;
        const char* mode;
        int chapter;      // a level with steel in the knife's path for the finger that never lets go
        bool reloadDuring;
    };
    const Case cases[] = {{"win", "bot", 0, false},
                          {"loss on steel", "hold", 1, false},
                          {"loss, and the level restarted in the slow motion", "hold", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShippedPlay play(c.mode, {{"chapter", c.chapter}, {"level", 0}});
        auto* loader = &play.content->Assets().Load<GameAssets::Scripts::Level::LevelLoader>("levels/LevelLoader");
        bool warped = false, reloaded = false;
        play.PlayLevels(1, [&] {
            const auto* warp = play.runtime.FindModule<Engine::TimeWarp>();
            if (!warp || !warp->Active() || Engine::Time::TimeScale() >= 1.0f) return;
            warped = true;
            if (c.reloadDuring && !reloaded) {
                reloaded = true;
                loader->RestartLevel();
            }
        });
        if (c.reloadDuring) play.runtime.RunFrames(120, kFrame);
        ASSERT_TRUE(play.errors.empty()) << play.errors.front();
        EXPECT_TRUE(warped);
        EXPECT_EQ(reloaded, c.reloadDuring);
        EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), 1.0f);
        // The chop takes its physics step from the time scale as it wakes with the level.
        EXPECT_FLOAT_EQ(Engine::Time::FixedDeltaTime(), 0.02f);
    }
}

TEST(Feel, ParticlesAndSlicesStayBoundedOverManyLevels) {
    // Three times through the shipped levels: what the effects hold at once in the later rounds is
    // never more than in the first.
    ShippedPlay play;
    const std::size_t round = ShippedLevelCount(), levels = 3 * round;
    struct Peak {
        std::size_t particles = 0;
        int bursts = 0, slices = 0;
    } first, later;
    play.PlayLevels(levels, [&] {
        Peak now;
        play.runtime.Scenes().ForEachComponent([&](Engine::Component& c) {
            if (auto* b = dynamic_cast<Engine::ParticleBurst*>(&c)) now.particles += b->Particles().size(), ++now.bursts;
            if (c.GetEntity().Name() == "FinishCylinderSlice" && dynamic_cast<Engine::MeshFilter*>(&c)) ++now.slices;
            return true;
        });
        Peak& peak = play.results.size() < round ? first : later;
        peak.particles = std::max(peak.particles, now.particles);
        peak.bursts = std::max(peak.bursts, now.bursts);
        peak.slices = std::max(peak.slices, now.slices);
    });
    ASSERT_TRUE(play.errors.empty()) << play.errors.front();
    ASSERT_EQ(play.results.size(), levels);
    // The effects come from pools made with the scene, and slices leave with their level.
    EXPECT_GT(first.particles, 0u);
    EXPECT_GT(first.slices, 0);
    EXPECT_LE(later.bursts, first.bursts);
    EXPECT_LE(later.particles, first.particles + first.particles / 4);
    EXPECT_LE(later.slices, first.slices);
}
