// The character's types read from a content scene and wired the way a level wires them.
#include <gtest/gtest.h>

#include "support/ContentDir.h"


#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "CharacterFixture.h"
#include "engine/content/ContentLoader.h"
#include "engine/mesh/MeshTypes.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Animator.h"
#include "engine/render/RenderTypes.h"
#include "game/character/CharacterAnimationHandler.h"
#include "game/character/Registration.h"
#include "game/events/Registration.h"

namespace fs = std::filesystem;

namespace {

// The speed of 3 differs from the default of 2, so a value that was not read shows up in the
// distance walked. rotationSpeed and controller are absent, which the first test relies on. The
// refs match ids in the same scene, and the handler's joystick names the entity rather than its
// component.
constexpr const char* kScene = R"({"entities": [
  {"name": "Camera", "tag": "MainCamera", "transform": {"position": [0, 6, -10], "rotation": [20, 0, 0]},
   "components": [{"type": "Engine.Camera"}]},
  {"name": "Stick", "id": "stick", "components": [{"type": "Engine.JoystickPad", "radius": 80, "hideWhenIdle": true}]},
  {"name": "Hero", "id": "hero", "transform": {"position": [0, 1.02, 0]},
   "components": [
     {"type": "CharacterInputHandler", "movementSpeed": 3, "joystick": {"ref": "stick"},
      "onGameStart": {"asset": "events/GameStarted"}, "onGameEnded": {"asset": "events/GameEnded"}},
     {"type": "Engine.Animator", "id": "animator", "blendRate": 0,
      "poses": [{"parameter": "isFalling", "target": {"ref": "body"}, "whenTrue": [-50, 0, 0]}]},
     {"type": "CharacterAnimationHandler", "animator": {"ref": "animator"}}],
   "children": [{"name": "Body", "id": "body"}]}]})";

// The walking scene with the two game events it listens to.
class ContentDir : public TestSupport::ContentDir {
public:
    ContentDir() {
        Write("build.json", R"({"scenes": ["Walk"]})");
        Write("assets/events/GameStarted.json", R"({"type": "Relay.GameEvent"})");
        Write("assets/events/GameEnded.json", R"({"type": "Relay.GameEvent"})");
        Write("scenes/Walk.json", kScene);
    }
};

class CharacterContent : public ::testing::Test {
protected:
    CharacterContent() {
        // Types are registered before the scene is loaded, since the JSON refers to them by name.
        // The game events count too, as they are assets the handler's fields point to.
        Relay::RegisterTypes(registry);
        Engine::RegisterMeshTypes(registry);
        Engine::RegisterRenderTypes(registry);
        GameAssets::Scripts::Character::RegisterTypes(registry);
        content = std::make_unique<Engine::ContentLoader>(registry, dir.Root());
        Engine::PhysicsWorld::Of(runtime);
        input = &Engine::Input::InputModule::Install(runtime);
        // The module takes ownership of the source; the cast only recovers the concrete type so
        // that the tests can script it.
        script = static_cast<Engine::Input::ScriptedInputSource*>(
            &input->AddSource(std::make_unique<Engine::Input::ScriptedInputSource>()));
        runtime.Scenes().SetBuildList(content->BuildList());
        runtime.Scenes().LoadSceneNow("Walk");
        hero = runtime.Scenes().FindEntity("Hero");
    }
    ~CharacterContent() override { runtime.Scenes().UnloadAll(); }

    // Members are built in this order and destroyed in reverse, so the files exist before the
    // loader opens them, and the runtime goes before the loader and registry that its scene was
    // built from.
    ContentDir dir;
    Engine::TypeRegistry registry;
    std::unique_ptr<Engine::ContentLoader> content;
    Engine::Runtime runtime;
    Engine::Input::InputModule* input = nullptr;
    Engine::Input::ScriptedInputSource* script = nullptr;
    Engine::Entity* hero = nullptr;
};

TEST_F(CharacterContent, ASceneWiresTheHandlerToTheStickAndTheGameEvents) {
    ASSERT_NE(hero, nullptr);
    auto* handler = hero->GetComponent<GameAssets::Scripts::CharacterInputHandler>();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->movementSpeed, 3);
    EXPECT_FLOAT_EQ(handler->rotationSpeed, 0.3f) << "unset fields keep their defaults";
    EXPECT_FALSE(handler->controller.IsSet());
    // Colliders are not content types yet: the level's code adds the mover.
    handler->controller = &hero->AddComponent<Engine::CharacterController>();

    runtime.RunFrames(1, CharacterTest::kFrame);
    // Raised only after the first frame, when the handler has begun to listen. Loading by path
    // gives the same event object that the scene's handler refers to, or the raise would not reach
    // it.
    content->Assets().Load<Relay::GameEvent>("events/GameStarted").Raise();
    // The deflection is scheduled for the coming frame and stays, so five frames at speed 3 cover
    // 5 * 0.02 * 3 = 0.3.
    script->JoystickAtFrame(Engine::Time::FrameCount() + 1, 1, 0);
    runtime.RunFrames(5, CharacterTest::kFrame);
    EXPECT_NEAR(hero->GetTransform().Position().x, 5 * CharacterTest::kFrame * 3, 1e-3f);
    content->Assets().Load<Relay::GameEvent>("events/GameEnded").Raise();
    const float stopped = hero->GetTransform().Position().x;
    runtime.RunFrames(5, CharacterTest::kFrame);
    EXPECT_EQ(hero->GetTransform().Position().x, stopped);
}

TEST_F(CharacterContent, ACallbackSetsTheFallingPose) {
    ASSERT_NE(hero, nullptr);
    auto* animation = hero->GetComponent<CharacterAnimationHandler>();
    ASSERT_NE(animation, nullptr);
    // Calls the method by its registered name with a JSON argument list.
    registry.Call(*animation, "SetFallAnimation", nlohmann::json::array({true}));
    // With a blendRate of 0 one frame is enough to reach the pose. The angle is unsigned, so the
    // turn of -50 degrees reads as 50.
    runtime.RunFrames(1, CharacterTest::kFrame);
    const Engine::Entity* body = runtime.Scenes().FindEntity("Body");
    ASSERT_NE(body, nullptr);
    EXPECT_NEAR(glm::degrees(glm::angle(body->GetTransform().LocalRotation())), 50, 0.01f);
    EXPECT_TRUE(hero->GetComponent<Engine::Animator>()->GetBool("isFalling"));
}

}  // namespace
