/*
 * Gives each physics test a fresh runtime with one scene and its physics world, plus the means to
 * fill and step it. Tests build entities with the fixture's helpers, advance time in whole physics
 * steps, then read what the contact behaviours appended to a journal, usually filtered by label.
 * Exceptions that reach the runtime's error handler end up as text in a list, so a test has to
 * check that list to notice them.
 */
#pragma once
// A runtime with one test scene, a journaling contact behaviour and small entity builders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace PhysicsTest {

/// Writes "<label>: <moment> <other entity> @<physics step>" for every contact it is told of.
class ContactJournal : public Engine::Behaviour {
public:
    // Holds the vector by reference, so it must outlive this behaviour. Several journals may share
    // one vector; the label tells their lines apart.
    ContactJournal(std::vector<std::string>& lines, std::string label) : lines_(lines), label_(std::move(label)) {}

    void OnTriggerBegin(Engine::Collider& other) override { Write("trigger begin", other.GetEntity().Name()); }
    void OnTriggerStay(Engine::Collider& other) override { Write("trigger stay", other.GetEntity().Name()); }
    void OnTriggerEnd(Engine::Collider& other) override { Write("trigger end", other.GetEntity().Name()); }
    void OnCollisionBegin(const Engine::Collision& c) override { Record("collision begin", c); }
    void OnCollisionStay(const Engine::Collision& c) override { Record("collision stay", c); }
    void OnCollisionEnd(const Engine::Collision& c) override { Record("collision end", c); }
    void OnPointerPress() override { lines_.push_back(label_ + ": pointer press"); }

    std::vector<Engine::Collision> collisions;
    /// Every moment with the frame it arrived in (one physics step per frame in these tests).
    std::vector<std::pair<std::string, std::uint64_t>> timeline;

private:
    // Keeps a copy of the whole contact for tests that need more than the text, then goes through
    // Write. Trigger moments therefore reach the timeline but not `collisions`, and a pointer
    // press reaches neither.
    void Record(const char* moment, const Engine::Collision& c) {
        collisions.push_back(c);
        Write(moment, c.GetEntity().Name());
    }
    void Write(const char* moment, const std::string& other) {
        lines_.push_back(label_ + ": " + moment + " " + other);
        timeline.emplace_back(moment, Engine::Time::FrameCount());
    }
    std::vector<std::string>& lines_;
    std::string label_;
};

class PhysicsFixture : public ::testing::Test {
protected:
    PhysicsFixture() {
        // An exception_ptr gives no direct access to its exception, so it is rethrown here to read
        // the message.
        runtime.SetErrorHandler([this](std::exception_ptr e, const std::string& where) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                errors.push_back(where + ": " + ex.what());
            }
        });
        scene = &runtime.Scenes().CreateScene("Physics");
        world = &Engine::PhysicsWorld::Of(runtime);
    }

    /// Runs `count` frames of exactly one physics step each.
    void Steps(int count) { runtime.RunFrames(count, runtime.GetTime().fixedDeltaTime); }

    // The position is in world space even under a parent, as it is set after parenting: a child
    // made at y = 2 under a parent at y = 3 hangs 1 below it.
    Engine::Entity& Make(const std::string& name, const Engine::Vector3& position, Engine::Entity* parent = nullptr) {
        Engine::Entity& e = scene->CreateEntity(name, parent);
        e.GetTransform().SetPosition(position);
        return e;
    }
    // Static, as it has no Rigidbody. The box is centred on `position`, so the default floor has
    // its top at y = 0.5, and a Ball touches it with its centre at y = 1.
    Engine::Entity& Floor(const Engine::Vector3& position = {0, 0, 0}) {
        Engine::Entity& e = Make("Floor", position);
        e.AddComponent<Engine::BoxCollider>(Engine::BoxColliderDef{.size = {20, 1, 20}});
        return e;
    }
    Engine::Entity& Ball(const std::string& name, const Engine::Vector3& position, Engine::RigidbodyDef body = {}) {
        Engine::Entity& e = Make(name, position);
        e.AddComponent<Engine::SphereCollider>(Engine::SphereColliderDef{.radius = 0.5f});
        e.AddComponent<Engine::Rigidbody>(body);
        return e;
    }

    Engine::Runtime runtime;
    Engine::Scene* scene = nullptr;
    Engine::PhysicsWorld* world = nullptr;
    std::vector<std::string> errors;
    std::vector<std::string> journal;
};

/// The journal lines that start with `prefix`.
inline std::vector<std::string> Only(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // starts-with test.
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

}  // namespace PhysicsTest
