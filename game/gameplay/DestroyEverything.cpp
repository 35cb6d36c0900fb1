/*
 * Answers each trigger entry by destroying the entering collider's entity, with no check of what
 * that entity is.
 */
#include "game/gameplay/DestroyEverything.h"

#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/TypeRegistry.h"

void DestroyEverything::OnTriggerBegin(Engine::Collider& other) { Engine::Destroy(other.GetEntity()); }

void DestroyEverything::Register(Engine::TypeRegistry& r) {
    r.Component<DestroyEverything>("DestroyEverything").Base<Engine::Behaviour>();
}
