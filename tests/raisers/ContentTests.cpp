// Raisers created and wired from content files, the way scenes use them.

#include <filesystem>
#include <fstream>

#include "RaisersFixture.h"
#include "support/ContentDir.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/SceneManager.h"
#include "game/events/GameEvents.h"
#include "game/raisers/TriggerEventRaisers.h"

namespace fs = std::filesystem;
using namespace RaisersTest;

namespace {

using TestSupport::ContentDir;

// The ids tie the entities together: "tally" is the receiver, and the start raiser names "raiser",
// an id given to a later component of the same entity. The argument of Take tells who called: 1 is
// Box, 10 or 11 is Proxy, 2 is Starter. Change a number here and the expected lists in the tests
// must follow.
void WriteContent(ContentDir& dir) {
    dir.Write("build.json", R"({"scenes": ["Wiring"]})");
    dir.Write("assets/events/Won.json", R"({"type": "Relay.GameEvent"})");
    dir.Write("scenes/Wiring.json", R"({"entities": [
        {"name": "Receiver", "components": [{"type": "RaisersTest.Tally", "id": "tally"}]},
        {"name": "Box", "components": [{"type": "TriggerEnter", "tag": "Piece", "startDuration": 0.1,
            "onHappened": [{"target": {"ref": "tally"}, "operation": "Seen", "passArgs": true},
                           {"target": {"ref": "tally"}, "operation": "Take", "args": [1]}]}]},
        {"name": "Proxy", "components": [{"type": "RandomGameEventProxy", "raiseOnce": true,
            "gameEvent": {"asset": "events/Won"},
            "onGameEventTriggered": [{"target": {"ref": "tally"}, "operation": "Take", "args": [10]},
                                     {"target": {"ref": "tally"}, "operation": "Take", "args": [11]}]}]},
        {"name": "Doomed", "components": [{"type": "DestroyEntity", "id": "destroyer"}]},
        {"name": "Timer", "components": [{"type": "StartAfter", "delay": 0.5,
            "callbackList": [{"target": {"ref": "destroyer"}, "operation": "Destroy"}]}]},
        {"name": "Starter", "components": [
            {"type": "StartRaiser", "onHappened": [{"target": {"ref": "raiser"}, "operation": "Raise"}]},
            {"type": "GameEventRaiser", "id": "raiser",
             "onHappened": [{"target": {"ref": "tally"}, "operation": "Take", "args": [2]}]}]}]})");
}

class RaiserContent : public ::testing::Test {
protected:
    // Runs after the member initializers below, so the types are registered and the files written
    // by the time the scene is loaded. "Wiring" has to match both the build list and the file name
    // in WriteContent.
    RaiserContent() {
        Engine::Log::SetConsoleSinkEnabled(false);
        world = &Engine::PhysicsWorld::Of(runtime);
        runtime.Scenes().SetBuildList(content.BuildList());
        runtime.Scenes().LoadSceneNow("Wiring");
        tally = runtime.Scenes().FindEntity("Receiver")->GetComponent<Tally>();
    }
    ~RaiserContent() override { Engine::Log::SetConsoleSinkEnabled(true); }

    std::vector<int> Taken() const {
        std::vector<int> out;
        for (const Hit& h : tally->hits) out.push_back(h.which);
        return out;
    }
    void Steps(int count) { runtime.RunFrames(count, runtime.GetTime().fixedDeltaTime); }

    ContentDir dir;
    Engine::TypeRegistry registry;
    // Member initializers run in declaration order, and the comma expressions use that: types are
    // registered once the registry exists, and the files are written before the loader is built on
    // their folder. The two flags just give these steps a place in that order, so moving a member
    // changes the set-up.
    bool registered = (Relay::RegisterTypes(registry), TarnFramework::EventRaisers::RegisterTypes(registry),
                       registry.Component<Tally>("RaisersTest.Tally")
                           .Operation("Take", &Tally::Take)
                           .Operation("Seen", &Tally::Seen),
                       true);
    bool written = (WriteContent(dir), true);
    Engine::ContentLoader content{registry, dir.Root()};
    Engine::Runtime runtime;
    Engine::PhysicsWorld* world = nullptr;
    Tally* tally = nullptr;
};

TEST_F(RaiserContent, LifecycleTimedAndDestroyerRaisersRunTheirWiredCalls) {
    Steps(1);
    EXPECT_EQ(Taken(), std::vector<int>{2}) << "the start raiser raised the game event raiser";
    // With steps of 0.02 s, frame 25 lies 24 * 0.02 = 0.48 s after the first one, still short of
    // the 0.5 s delay. Two more frames reach 0.52 s.
    Steps(24);
    EXPECT_NE(runtime.Scenes().FindEntity("Doomed"), nullptr);
    Steps(2);
    EXPECT_EQ(runtime.Scenes().FindEntity("Doomed"), nullptr) << "StartAfter called Destroy after 0.5 s";
}

TEST_F(RaiserContent, TheProxyFromContentMakesOneChoiceAndEndsItself) {
    // Loading the asset by the name used in the scene has to give the object the proxy was wired
    // to, or the raises below would not reach it.
    auto& won = static_cast<Relay::GameEvent&>(content.Assets().Load("events/Won"));
    Steps(1);
    // Both raises happen inside one frame, before the proxy's entity is removed at its end, so the
    // second shows that raiseOnce already holds within the frame.
    runtime.GetScheduler().NextFrame([&] {
        won.Raise();
        won.Raise();
    });
    Steps(2);
    // Hit 0 is the 2 from the start raiser in the first frame. One more hit means one candidate
    // ran for two raises.
    ASSERT_EQ(tally->hits.size(), 2u);
    EXPECT_TRUE(tally->hits[1].which == 10 || tally->hits[1].which == 11) << tally->hits[1].which;
    EXPECT_EQ(runtime.Scenes().FindEntity("Proxy"), nullptr);
}

TEST_F(RaiserContent, ATriggerRaiserFromContentPassesTheColliderAndStoredArguments) {
    Engine::Entity& box = *runtime.Scenes().FindEntity("Box");
    // The content gives Box no collider, so the trigger volume is added here, and the ball starts
    // inside it.
    box.AddComponent<Engine::BoxCollider>(Engine::BoxColliderDef{.size = {2, 2, 2}, .isTrigger = true});
    Engine::Entity& ball = runtime.Scenes().ActiveScene()->CreateEntity("Ball");
    ball.AddComponent<Engine::SphereCollider>();
    ball.AddComponent<Engine::Rigidbody>(Engine::RigidbodyDef{.isKinematic = true});
    ball.SetTag("Piece");
    // Ten steps make 0.2 s, twice the startDuration of 0.1 in the content.
    Steps(10);
    EXPECT_EQ(tally->seen, std::vector<std::string>{"Ball"});
    EXPECT_EQ(Taken(), (std::vector<int>{2, 1}));
}

}  // namespace
