/*
 * At creation, finds the camera on the same entity, keeps a handle to it and copies the variable's
 * current value into it.
 */
#include "game/ui/CameraAspectSetter.h"

#include "engine/core/Entity.h"
#include "engine/reflect/TypeRegistry.h"

namespace TarnFramework::Game::AspectSetter {

void CameraAspectSetter::OnCreated() {
    // Require runs before the first use, so a missing camera stops here.
    Engine::Camera& found = Engine::Require(GetEntity().GetComponent<Engine::Camera>(), this, "camera");
    camera = Engine::Handle<Engine::Camera>(&found);
    found.SetAspect(aspect->Value());
}

void CameraAspectSetter::Register(Engine::TypeRegistry& r) {
    r.Component<CameraAspectSetter>("TarnFramework.Game.AspectSetter.CameraAspectSetter")
        .Base<Engine::Behaviour>()
        .Field("aspect", &CameraAspectSetter::aspect);
}

}  // namespace TarnFramework::Game::AspectSetter
