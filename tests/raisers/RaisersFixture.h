#pragma once
// A runtime with physics, one test scene, a registry that knows the raisers, and Tally: a receiver whose
// operations persistent callbacks can name.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/events/Registration.h"
#include "game/raisers/Registration.h"

namespace RaisersTest {

/// One call a Tally received: which operation argument, in which frame, at which game time.
struct Hit {
    int which;
    std::uint64_t frame;
    double time;
    bool inPhysicsStep;
};

class Tally : public Engine::Behaviour {
public:
    void Take(int which) {
        hits.push_back({which, Engine::Time::FrameCount(), Engine::Time::GameTime(), Engine::Time::InPhysicsStep()});
    }
    void Seen(Engine::Collider* other) { seen.push_back(other ? other->GetEntity().Name() : "<gone>"); }

    std::vector<Hit> hits;
    std::vector<std::string> seen;
};

/// Counts the begin and stay notifications its entity receives, with the time of the last one.
class StayCounter : public Engine::Behaviour {
public:
    void OnTriggerStay(Engine::Collider&) override {
        ++stays;
        lastFrame = Engine::Time::FrameCount();
        lastTime = Engine::Time::GameTime();
    }
    void OnTriggerBegin(Engine::Collider&) override {
        ++begins;
        beginFrame = Engine::Time::FrameCount();
        lastTime = Engine::Time::GameTime();
    }
    int begins = 0;
    int stays = 0;
    std::uint64_t beginFrame = 0, lastFrame = 0;
    double lastTime = 0;
};

class RaisersFixture : public ::testing::Test {
protected:
    RaisersFixture() {
        runtime.SetErrorHandler([this](std::exception_ptr e, const std::string& where) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                errors.push_back(where + ": " + ex.what());
            }
        });
        Engine::Log::SetConsoleSinkEnabled(false);
        Relay::RegisterTypes(registry);
        TarnFramework::EventRaisers::RegisterTypes(registry);
        registry.Component<Tally>("RaisersTest.Tally").Operation("Take", &Tally::Take).Operation("Seen", &Tally::Seen);
        scene = &runtime.Scenes().CreateScene("Raisers");
        world = &Engine::PhysicsWorld::Of(runtime);
        tally = &scene->CreateEntity("Receiver").AddComponent<Tally>();
    }

    ~RaisersFixture() override { Engine::Log::SetConsoleSinkEnabled(true); }

    /// Runs `count` frames of exactly one physics step each.
    void Steps(int count) { runtime.RunFrames(count, runtime.GetTime().fixedDeltaTime); }

    /// A persistent call of Tally::Take with a stored argument.
    Engine::PersistentCall TakeCall(int which) { return registry.MakeCall(*tally, "Take", nlohmann::json::array({which})); }
    /// A persistent call of Tally::Seen that receives the invoke's collider.
    Engine::PersistentCall SeenCall() {
        return Engine::PersistentCall(Engine::Handle<Engine::Object>(tally),
                                      *registry.Find<Tally>()->FindOperation("Seen"));
    }

    /// Sets a field through the registry, as content does.
    void Set(Engine::Object& object, std::string_view field, const nlohmann::json& value) {
        registry.SetField(object, field, value);
    }

    Engine::Entity& Make(const std::string& name, const Engine::Vector3& position) {
        Engine::Entity& e = scene->CreateEntity(name);
        e.GetTransform().SetPosition(position);
        return e;
    }
    /// A static 2 m box trigger.
    Engine::Entity& TriggerBox(const std::string& name, const Engine::Vector3& position = {0, 0, 0}) {
        Engine::Entity& e = Make(name, position);
        e.AddComponent<Engine::BoxCollider>(Engine::BoxColliderDef{.size = {2, 2, 2}, .isTrigger = true});
        return e;
    }
    /// A kinematic ball that stays where it is put.
    Engine::Entity& HangingBall(const std::string& name, const Engine::Vector3& position) {
        Engine::Entity& e = Make(name, position);
        e.AddComponent<Engine::SphereCollider>(Engine::SphereColliderDef{.radius = 0.5f});
        e.AddComponent<Engine::Rigidbody>(Engine::RigidbodyDef{.isKinematic = true});
        return e;
    }

    Engine::TypeRegistry registry;
    std::vector<std::string> errors;
    Engine::Runtime runtime;
    Engine::Scene* scene = nullptr;
    Engine::PhysicsWorld* world = nullptr;
    Tally* tally = nullptr;
};

}  // namespace RaisersTest
