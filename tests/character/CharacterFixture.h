#pragma once
// A headless runtime with real physics and scripted input: a floor, a main camera looking along +Z,
// an on-screen stick and a character with its mover and input handler wired to two game events.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/InputModule.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/JoystickPad.h"
#include "game/character/CharacterInputHandler.h"
#include "game/events/GameEvents.h"

namespace CharacterTest {

/// The frame time of every test frame (one physics step each).
inline constexpr float kFrame = 0.02f;

class CharacterFixture : public ::testing::Test {
protected:
    CharacterFixture() {
        runtime.SetErrorHandler([this](std::exception_ptr e, const std::string& where) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                errors.push_back(where + ": " + ex.what());
            }
        });
        Engine::PhysicsWorld::Of(runtime);
        input = &Engine::Input::InputModule::Install(runtime);
        script = static_cast<Engine::Input::ScriptedInputSource*>(
            &input->AddSource(std::make_unique<Engine::Input::ScriptedInputSource>()));
        scene = &runtime.Scenes().CreateScene("Walk");

        floor = &scene->CreateEntity("Floor");
        floor->GetTransform().SetPosition({0, -0.5f, 0});
        floor->AddComponent<Engine::BoxCollider>(Engine::BoxColliderDef{.size = {100, 1, 100}});

        cameraEntity = &scene->CreateEntity("Camera");
        cameraEntity->SetTag(Engine::Camera::kMainCameraTag);
        cameraEntity->GetTransform().SetPosition({0, 6, -10});
        cameraEntity->GetTransform().SetEulerAngles({20, 0, 0});
        cameraEntity->AddComponent<Engine::Camera>();

        pad = &scene->CreateEntity("Stick").AddComponent<Engine::JoystickPad>();
    }
    ~CharacterFixture() override { runtime.Scenes().UnloadAll(); }

    /// The character standing on the floor (capsule bottom a skin above it), or hanging at `at`.
    void MakeCharacter(const Engine::Vector3& at = {0, 1.02f, 0}) {
        hero = &scene->CreateEntity("Hero");
        hero->SetActive(false);
        hero->GetTransform().SetPosition(at);
        mover = &hero->AddComponent<Engine::CharacterController>();
        handler = &hero->AddComponent<GameAssets::Scripts::CharacterInputHandler>();
        handler->controller = mover;
        handler->joystick = pad;
        handler->onGameStart = &started;
        handler->onGameEnded = &ended;
        hero->SetActive(true);
    }

    void Frames(int count) { runtime.RunFrames(count, kFrame); }
    /// The stick's axes from the next frame on.
    void Stick(float horizontal, float vertical) {
        script->JoystickAtFrame(Engine::Time::FrameCount() + 1, horizontal, vertical);
    }
    Engine::Vector3 Position() const { return hero->GetTransform().Position(); }
    Engine::Quaternion Rotation() const { return hero->GetTransform().Rotation(); }

    Engine::Runtime runtime;
    Engine::Input::InputModule* input = nullptr;
    Engine::Input::ScriptedInputSource* script = nullptr;
    Engine::Scene* scene = nullptr;
    Engine::Entity* floor = nullptr;
    Engine::Entity* cameraEntity = nullptr;
    Engine::JoystickPad* pad = nullptr;
    Relay::GameEvent started, ended;
    Engine::Entity* hero = nullptr;
    Engine::CharacterController* mover = nullptr;
    GameAssets::Scripts::CharacterInputHandler* handler = nullptr;
    std::vector<std::string> errors;
};

}  // namespace CharacterTest
