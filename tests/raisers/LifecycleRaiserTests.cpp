// Lifecycle, scene-load, timed, click and plain raisers.
#include "RaisersFixture.h"
#include "game/raisers/EventRaiser.h"
#include "game/raisers/LifecycleRaisers.h"
#include "game/raisers/OnClick.h"
#include "game/raisers/StartAfter.h"

using namespace RaisersTest;
using namespace TarnFramework::EventRaisers;

namespace {

using Lifecycle = RaisersFixture;

// The entity is inactive while the raisers are added and given listeners, so the first activation
// cannot pass unheard. Round one gives awake and enable inside SetActive, start during the frame,
// then disable. Rounds two and three add just enable and disable, which makes 4 + 2 + 2 = 8
// entries.
TEST_F(Lifecycle, EnableAndDisableRaisersInvokeAtEveryActivationAndDeactivation) {
    Engine::Entity& e = scene->CreateEntity("Switching");
    e.SetActive(false);
    auto& awake = e.AddComponent<AwakeRaiser>();
    auto& start = e.AddComponent<StartRaiser>();
    auto& enable = e.AddComponent<OnEnableRaiser>();
    auto& disable = e.AddComponent<OnDisableRaiser>();
    std::vector<std::string> heard;
    awake.onHappened.AddListener([&] { heard.push_back("awake"); });
    start.onHappened.AddListener([&] { heard.push_back("start"); });
    enable.onHappened.AddListener([&] { heard.push_back("enable"); });
    disable.onHappened.AddListener([&] { heard.push_back("disable"); });
    for (int i = 0; i < 3; ++i) {
        e.SetActive(true);
        Steps(1);
        e.SetActive(false);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"awake", "enable", "start", "disable", "enable", "disable", "enable",
                                               "disable"}));
}

// Nobody deactivates the entity here: its destruction while active has to count as a disable, and
// the persistent call must still reach the receiver on another entity.
TEST_F(Lifecycle, OnDisableRaiserInvokesWhenItsActiveEntityIsDestroyed) {
    Engine::Entity& e = scene->CreateEntity("Doomed");
    auto& disable = e.AddComponent<OnDisableRaiser>();
    disable.onHappened.AddPersistent(TakeCall(3));
    Engine::Destroy(e);
    Steps(1);
    ASSERT_EQ(tally->hits.size(), 1u);
    EXPECT_EQ(tally->hits[0].which, 3);
}

TEST_F(Lifecycle, GameEventRaiserInvokesItsListOnRaise) {
    auto& raiser = scene->CreateEntity("Raiser").AddComponent<GameEventRaiser>();
    raiser.Raise();  // an empty list is no fault
    raiser.onHappened.AddPersistent(TakeCall(1));
    raiser.Raise();
    raiser.Raise();
    // Three raises but two hits, since the first one met an empty list.
    EXPECT_EQ(tally->hits.size(), 2u);
}

class SceneLoads : public RaisersFixture {
protected:
    // Scenes are built by functions instead of files. "Game" holds the listening raiser, and
    // "Level1" is just something to load beside it. An entry in heard is the scene name and the
    // mode as a number, so "Level1 1" is an additive load.
    SceneLoads() {
        auto hosting = [this](Engine::Scene& s) {
            auto& raiser = s.CreateEntity("Listener").AddComponent<SceneEventRaisers::SceneLoaded>();
            raiser.onHappened.AddListener([this](Engine::Scene& loaded, Engine::LoadSceneMode mode) {
                heard.push_back(loaded.Name() + " " + std::to_string(static_cast<int>(mode)));
            });
        };
        runtime.Scenes().SetBuildList({{"Game", hosting}, {"Level1", [](Engine::Scene& s) { s.CreateEntity("Board"); }}});
    }
    std::vector<std::string> heard;
};

// The raiser is part of the scene loaded first, yet it does not report that load. It hears the
// scenes that come after it.
TEST_F(SceneLoads, SilentForASingleLoadAndInvokedWithModeOneForAnAdditiveOne) {
    runtime.Scenes().LoadSceneNow("Game", Engine::LoadSceneMode::Single);
    EXPECT_TRUE(heard.empty());
    runtime.Scenes().LoadSceneNow("Level1", Engine::LoadSceneMode::Additive);
    EXPECT_EQ(heard, std::vector<std::string>{"Level1 1"});
}

TEST_F(SceneLoads, AnAsyncAdditiveLoadIsHeardWhenItCompletes) {
    runtime.Scenes().LoadSceneNow("Game", Engine::LoadSceneMode::Single);
    runtime.Scenes().LoadSceneAsync("Level1", Engine::LoadSceneMode::Additive);
    // Nothing is heard straight after the request, as the load completes in one of the frames that
    // follow.
    EXPECT_TRUE(heard.empty());
    Steps(3);
    EXPECT_EQ(heard, std::vector<std::string>{"Level1 1"});
}

// The first additive load happens while the host is inactive and is lost, not delivered later.
// Going on, off and on again must leave a single registration, or the second load would be heard
// twice.
TEST_F(SceneLoads, ListensOnlyWhileActive) {
    runtime.Scenes().LoadSceneNow("Game", Engine::LoadSceneMode::Single);
    Engine::Entity* host = runtime.Scenes().FindEntity("Listener");
    ASSERT_NE(host, nullptr);
    host->SetActive(false);
    runtime.Scenes().LoadSceneNow("Level1", Engine::LoadSceneMode::Additive);
    EXPECT_TRUE(heard.empty());
    host->SetActive(true);
    host->SetActive(false);
    host->SetActive(true);  // registers once per activation, never twice
    runtime.Scenes().LoadSceneNow("Level1", Engine::LoadSceneMode::Additive);
    EXPECT_EQ(heard, std::vector<std::string>{"Level1 1"});
}

TEST_F(Lifecycle, StartAfterInvokesOnceAfterItsDelayEvenWhenItsEntityIsGone) {
    Engine::Entity& e = scene->CreateEntity("Timer");
    auto& after = e.AddComponent<::Game::Utilities::StartAfter>();
    after.delay = 1;
    after.callbackList.AddPersistent(TakeCall(5));
    // The component needs its first frame before the entity goes, since that is where the delay
    // starts.
    Steps(1);
    const double firstFrame = Engine::Time::GameTime();
    Engine::Destroy(e);
    // One hundred steps are 2 s, twice the delay, so a second invoke would show up in the hit
    // count.
    Steps(100);
    ASSERT_EQ(tally->hits.size(), 1u);
    EXPECT_NEAR(tally->hits[0].time - firstFrame, 1.0, 0.021);
    EXPECT_TRUE(errors.empty());
}

// Even a missing delay does not invoke in the starting frame: the count is 0 after frame one and 1
// after frame two. Five more frames show that it does not repeat.
TEST_F(Lifecycle, StartAfterWithoutDelayInvokesInTheNextFrame) {
    auto& after = scene->CreateEntity("Timer").AddComponent<::Game::Utilities::StartAfter>();
    int count = 0;
    after.callbackList.AddListener([&] { ++count; });
    Steps(1);
    EXPECT_EQ(count, 0);
    Steps(1);
    EXPECT_EQ(count, 1);
    Steps(5);
    EXPECT_EQ(count, 1);
}

TEST_F(Lifecycle, OnClickInvokesOnPressesOnItsOwnColliderOnly) {
    Engine::Entity& button = Make("Button", {0, 0, 0});
    button.AddComponent<Engine::BoxCollider>();
    auto& click = button.AddComponent<TarnFramework::Game::Input::OnClick>();
    Engine::Entity& other = Make("Other", {5, 0, 0});
    other.AddComponent<Engine::BoxCollider>();
    int clicks = 0;
    click.onClicked.AddListener([&] { ++clicks; });
    // The rays start at z = -10 and run along +z for up to 100. Two meet the button at x = 0, one
    // meets Other at x = 5, and the one at x = -5 meets nothing, which leaves two clicks.
    world->PointerPress({0, 0, -10}, {0, 0, 1}, 100);
    world->PointerPress({0, 0, -10}, {0, 0, 1}, 100);
    world->PointerPress({5, 0, -10}, {0, 0, 1}, 100);
    world->PointerPress({-5, 0, -10}, {0, 0, 1}, 100);
    EXPECT_EQ(clicks, 2);
}

}  // namespace
