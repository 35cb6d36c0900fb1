#pragma once
// CharacterAnimationHandler: passes the falling flag to the character's animation controller.
// Content wires it: callbacks on the character's events call SetFallAnimation.
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Animator.h"

namespace Engine {
class TypeRegistry;
}

class CharacterAnimationHandler : public Engine::Behaviour {
public:
    /// Name of the animator's bool parameter that shows the falling pose.
    static constexpr const char* kIsFalling = "isFalling";

    /// The character's animation controller.
    Engine::Ref<Engine::Animator> animator{this, "animator"};

    /// Sets the animator's "isFalling" parameter.
    void SetFallAnimation(bool isFalling);

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);
};
