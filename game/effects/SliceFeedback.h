#pragma once
// SliceFeedback: what a player sees and hears when the blade goes through this food: a burst of
// particles in the food's own colours, a shake scaled to the food, a short hit-pause and the food's
// sound. A loose piece knocked off also tumbles, and shrinks away a while after it has fallen.
// It adds to the game's own reactions to the blade and changes none of them.
#include "engine/audio/AudioClip.h"
#include "engine/content/EntityTemplate.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace Engine {
class TypeRegistry;
}

class SliceFeedback : public Engine::Behaviour {
public:
    /// The particle effect (a pooled template: its name is the pool key); unset shows none.
    Engine::Handle<Engine::EntityTemplate> fx;
    /// The particles' colours (a blend between the two for each particle).
    Engine::Color colorA{1, 1, 1, 1};
    Engine::Color colorB{1, 1, 1, 1};
    /// Where the burst starts, from the blade's point on this food (in front of it by default).
    Engine::Vector3 offset{0, 0, -0.6f};
    /// The shake: world units, and seconds to fade.
    float shake = 0.06f;
    float shakeSeconds = 0.12f;
    /// Real seconds of stopped game time after the hit; 0 for none.
    float hitPause = 0.04f;
    /// The food's sound; unset plays none.
    Engine::Handle<Engine::AudioClip> sound;
    /// A knocked-off piece's spin, radians per second; 0 leaves it as the push leaves it.
    float tumble = 0;
    /// Game seconds after the hit at which a knocked-off piece starts shrinking away; 0 never.
    float fadeAfter = 0;
    /// Seconds the shrinking lasts.
    float fadeSeconds = 0.3f;

    /// Whether the blade has gone through already (the feedback plays once).
    bool Played() const { return played_; }

    void OnTriggerBegin(Engine::Collider& other) override;
    void OnPhysicsStep() override;
    void OnFrame() override;

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

private:
    void Play(const Engine::Vector3& at);

    bool played_ = false;
    bool spun_ = false;
    double hitTime_ = 0;
    Engine::Vector3 scale_{1, 1, 1};
};
