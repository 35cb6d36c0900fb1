// Headless demo of the engine core until the game exists: a scene with a falling marker,
// a timer and a routine, run for two seconds of fixed frames.
#include <cstdio>
#include <exception>

#include "engine/core/Behaviour.h"
#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace {

class Faller : public Engine::Behaviour {
public:
    void OnFirstFrame() override { std::printf("[%s] first frame at y=%.2f\n", GetEntity().Name().c_str(), Y()); }
    void OnPhysicsStep() override {
        velocity_ -= 9.81f * Engine::Time::DeltaTime();
        Engine::Vector3 p = GetTransform().Position();
        p.y = std::max(0.25f, p.y + velocity_ * Engine::Time::DeltaTime());
        GetTransform().SetPosition(p);
    }
    void OnFrame() override {
        if (Engine::Time::FrameCount() % 30 == 0)
            std::printf("frame %3llu  t=%.2fs  y=%.2f\n", static_cast<unsigned long long>(Engine::Time::FrameCount()),
                        Engine::Time::GameTime(), Y());
    }
    void OnDeactivated() override { std::printf("[%s] deactivated\n", GetEntity().Name().c_str()); }

private:
    float Y() const { return GetTransform().Position().y; }
    float velocity_ = 0;
};

}  // namespace

int main() {
    try {
        Engine::Runtime runtime;
        runtime.Scenes().SetBuildList({{"Demo", [](Engine::Scene& scene) {
                                            Engine::Entity& knife = scene.CreateEntity("Knife");
                                            knife.GetTransform().SetPosition({0, 14, 0});
                                            knife.AddComponent<Faller>();
                                        }}});
        runtime.Start();
        runtime.GetScheduler().After(1.0, [] { std::printf("one second of game time has passed\n"); });
        runtime.RunFor(2.0, 1.0f / 60.0f);
        std::printf("headless demo done: %llu frames\n", static_cast<unsigned long long>(Engine::Time::FrameCount()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
