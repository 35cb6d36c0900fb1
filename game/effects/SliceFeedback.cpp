/*
 * Reacts once to the first "Slicer" collider that enters the food's trigger. That contact latches
 * played_, stores the time and the scale, and fires the burst, sound, shake, pause and tallies
 * together. The later callbacks wait for played_: the physics step sets the spin once, and the
 * frame update shrinks the entity and finally destroys it.
 */
#include "game/effects/SliceFeedback.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Particles.h"
#include "game/effects/GameFeel.h"
#include "game/gameplay/KnifeSliceableAsync.h"
#include "game/services/PoolingSystem.h"

void SliceFeedback::OnTriggerBegin(Engine::Collider& other) {
    if (played_ || !other.GetEntity().CompareTag("Slicer")) return;
    played_ = true;
    hitTime_ = Engine::Time::GameTime();
    scale_ = GetTransform().LocalScale();
    // The blade's point on this food: the blade's x and z at the food's height.
    const Engine::Vector3 blade = other.GetTransform().Position();
    Play(Engine::Vector3(blade.x, GetTransform().Position().y, blade.z) + offset);
}

void SliceFeedback::Play(const Engine::Vector3& at) {
    if (const Engine::EntityTemplate* t = fx.Get()) {
        if (Engine::Entity* copy = GameAssets::Scripts::PoolingSystem::Instance()->InstantiateItem(t->Name(), at))
            if (auto* burst = copy->GetComponent<Engine::ParticleBurst>()) {
                // The copy emits on its next frame, so its colours can still be set.
                burst->colorA = colorA;
                burst->colorB = colorB;
            }
    }
    PlayFeelSound(sound.Get());
    // Without an active GameFeel the burst and the sound still play, but nothing is tallied.
    if (GameFeel* feel = GameFeel::Find()) {
        feel->Shake(shake, shakeSeconds);
        if (hitPause > 0) feel->HitPause(hitPause);
        if (GetEntity().GetComponent<KnifeSliceableAsync>()) ++feel->GetTally().cuts;
        if (GetEntity().CompareTag("Piece")) ++feel->GetTally().piecesKnocked;
    }
}

void SliceFeedback::OnPhysicsStep() {
    // The knock makes the body dynamic in the same contact step; spin it once it is.
    if (!played_ || spun_ || tumble == 0) return;
    Engine::Rigidbody* body = GetEntity().GetComponent<Engine::Rigidbody>();
    // spun_ is still false here, so the next physics step tries again.
    if (!body || body->IsKinematic()) return;
    spun_ = true;
    // The fixed z of 1 keeps the vector from having zero length, so it can be normalized; x and y
    // only tilt the axis a little.
    const Engine::Vector3 axis = glm::normalize(
        Engine::Vector3(Engine::Random::Range(-0.3f, 0.3f), Engine::Random::Range(-0.3f, 0.3f), 1.0f));
    body->SetAngularVelocity(axis * -tumble);
}

void SliceFeedback::OnFrame() {
    if (!played_ || fadeAfter <= 0) return;
    const double since = Engine::Time::GameTime() - hitTime_ - fadeAfter;
    if (since < 0) return;
    // With fadeAfter 2 and fadeSeconds 0.3, 2.15 seconds after the hit gives since 0.15 and left
    // 0.5, so half size. A fadeSeconds of 0 skips the division and removes the entity at once.
    const float left = fadeSeconds > 0 ? 1.0f - static_cast<float>(since / fadeSeconds) : 0.0f;
    if (left <= 0) {
        Engine::Runtime::Current().Destroy(GetEntity());
        // Makes a further OnFrame return at its first test, so Destroy is not asked for twice.
        fadeAfter = 0;
        return;
    }
    // Scales from the size stored at the hit, so the shrinking does not compound from frame to
    // frame.
    GetTransform().SetLocalScale(scale_ * std::max(left, 0.01f));
}

void SliceFeedback::Register(Engine::TypeRegistry& r) {
    r.Component<SliceFeedback>("SliceFeedback")
        .Base<Engine::Behaviour>()
        .Field("fx", &SliceFeedback::fx)
        .Field("colorA", &SliceFeedback::colorA)
        .Field("colorB", &SliceFeedback::colorB)
        .Field("offset", &SliceFeedback::offset)
        .Field("shake", &SliceFeedback::shake)
        .Field("shakeSeconds", &SliceFeedback::shakeSeconds)
        .Field("hitPause", &SliceFeedback::hitPause)
        .Field("sound", &SliceFeedback::sound)
        .Field("tumble", &SliceFeedback::tumble)
        .Field("fadeAfter", &SliceFeedback::fadeAfter)
        .Field("fadeSeconds", &SliceFeedback::fadeSeconds);
}
