/*
 * Converts the knife-local cutting point to world space on each call, redraws the slice id on
 * request, and asks the shared spawner for an effect on tagged contact.
 */
#include "game/gameplay/SliceKnife.h"

#include <limits>

#include "engine/core/Entity.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/gameplay/VFXSpawner.h"

Engine::Vector3 SliceKnife::Origin() const { return GetTransform().TransformPoint(_origin); }

void SliceKnife::BeginNewSlice() {
    sliceId_ = Engine::Random::Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

void SliceKnife::OnTriggerBegin(Engine::Collider& other) {
    // The effect is placed at the entered collider's transform position, not at the contact point
    // or Origin().
    if (other.GetEntity().CompareTag("Cutable")) VFXSpawner::Instance()->SpawnSliceFX(other.GetTransform().Position());
}

void SliceKnife::Register(Engine::TypeRegistry& r) {
    r.Component<SliceKnife>("SliceKnife")
        .Base<Engine::Behaviour>()
        .Field("_origin", &SliceKnife::_origin)
        .Operation("BeginNewSlice", &SliceKnife::BeginNewSlice);
}
