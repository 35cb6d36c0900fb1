#pragma once
// CameraAspectSetter: gives the camera on its entity the aspect ratio held by a float variable, once,
// when created; later changes of the variable do not reach the camera.
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "game/events/Variables.h"

namespace Engine {
class TypeRegistry;
}

namespace TarnFramework::Game::AspectSetter {

class CameraAspectSetter : public Engine::Behaviour {
public:
    /// Width divided by height; editor-set.
    Engine::Ref<Relay::FloatVariable> aspect{this, "aspect"};

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

protected:
    /// Takes the entity's camera and sets its aspect. A missing camera is a clear error.
    void OnCreated() override;

private:
    Engine::Handle<Engine::Camera> camera;
};

}  // namespace TarnFramework::Game::AspectSetter
