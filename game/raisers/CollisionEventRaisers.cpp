#include "game/raisers/CollisionEventRaisers.h"

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/rx/Streams.h"

namespace TarnFramework::EventRaisers::CollisionEventRaisers {

void CollisionEventRaiser::EnableEvent() { isEnable = true; }

void CollisionEventRaiser::DisableEvent() { isEnable = false; }

Engine::Color CollisionEventRaiser::GetColor() const {
    return isEnable ? Engine::Color{0, 1, 0, 1} : Engine::Color{1, 0, 0, 1};
}

void CollisionEventRaiser::RaiseIfTagMatches(const Engine::Collision& c) {
    // The record holds handles, so a copy stays safe to hand on after the delay.
    Engine::Collision captured = c;
    if (!isEnable) return;
    // The entity of the other body, or of the other collider when it has none.
    // An empty tag matches nothing, also an entity whose tag was set empty.
    if (tag.empty() || !c.GetEntity().CompareTag(tag)) return;
    Engine::Log::Info("[CollisionEventRaiser]: " + std::string(QualifiedName()), &GetEntity());
    // Neither stored nor bound to this raiser: the invocation cannot be cancelled and outlives it.
    Engine::Rx::Timer(startDuration)
        .Subscribe([list = keptOnHappened_.Share(), captured = std::move(captured)](const Engine::Rx::Unit&) {
            list.Get().Invoke(captured);
        });
}

void CollisionEventRaiser::Register(Engine::TypeRegistry& r) {
    r.Component<CollisionEventRaiser>("TarnFramework.EventRaisers.CollisionEventRaisers.CollisionEventRaiser")
        .Base<EventRaiser>()
        .Field("isEnable", &CollisionEventRaiser::isEnable)
        .Field("startDuration", &CollisionEventRaiser::startDuration)
        .Field("onHappened", &CollisionEventRaiser::onHappened)
        .Field("tag", &CollisionEventRaiser::tag)
        .Operation("EnableEvent", &CollisionEventRaiser::EnableEvent)
        .Operation("DisableEvent", &CollisionEventRaiser::DisableEvent);
    r.Component<CollisionEnter>(std::string(CollisionEnter::kQualifiedName)).Base<CollisionEventRaiser>();
    r.Component<CollisionStay>(std::string(CollisionStay::kQualifiedName)).Base<CollisionEventRaiser>();
    r.Component<CollisionExit>(std::string(CollisionExit::kQualifiedName)).Base<CollisionEventRaiser>();
}

}  // namespace TarnFramework::EventRaisers::CollisionEventRaisers
