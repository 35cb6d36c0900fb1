/*
 * Publishes the spawner in one shared slot on activation, so callers reach it through Instance()
 * and have the pool place an effect under the template's name.
 */
#include "game/gameplay/VFXSpawner.h"

#include "engine/reflect/TypeRegistry.h"
#include "game/services/PoolingSystem.h"
#include "game/services/Published.h"

namespace {
GameAssets::Scripts::Published<VFXSpawner>& Slot() {
    // Function-local, so the slot is constructed on first use, whatever order other statics
    // initialise in.
    static GameAssets::Scripts::Published<VFXSpawner> slot("VFXSpawner");
    return slot;
}
}  // namespace

VFXSpawner* VFXSpawner::Instance() { return &Slot().Get(); }

void VFXSpawner::OnActivated() { Slot().Publish(*this); }

void VFXSpawner::SpawnSliceFX(const Engine::Vector3& origin) {
    GameAssets::Scripts::PoolingSystem::Instance()->InstantiateItem(sliceFx->Name(), origin);
}

void VFXSpawner::Register(Engine::TypeRegistry& r) {
    r.Component<VFXSpawner>("VFXSpawner").Base<Engine::Behaviour>().Field("sliceFx", &VFXSpawner::sliceFx);
}
