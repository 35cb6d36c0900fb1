#pragma once
// ContactEventRaiser: what the trigger and the collision raisers share, as one template over the
// contact they hand on. `Contact` says what differs: the argument of `onHappened`, what a delayed
// invocation keeps of it, the entity whose tag is tested, and the log line's prefix.
#include <string>
#include <string_view>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/reflect/CallbackList.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/rx/Streams.h"
#include "game/raisers/EventRaiser.h"
#include "game/raisers/KeptList.h"

namespace TarnFramework::EventRaisers {

/// The shared contact handling; each concrete raiser feeds it one kind of notification.
template <class Contact>
class ContactEventRaiser : public EventRaiser {
public:
    /// The callbacks of a matching contact, with the contact's argument.
    class Event : public Engine::CallbackList<typename Contact::Argument> {};

    /// Lets later contacts through.
    void EnableEvent() { isEnable = true; }
    /// Ignores later contacts; invocations already pending still run.
    void DisableEvent() { isEnable = false; }

    /// Dotted full name of the concrete raiser class, as written in the log line.
    virtual std::string_view QualifiedName() const = 0;

    /// Registers the base under `baseName` and the three concrete raisers under their own names.
    template <class Base, class Enter, class Stay, class Exit>
    static void Register(Engine::TypeRegistry& r, std::string baseName) {
        r.Component<Base>(std::move(baseName))
            .template Base<EventRaiser>()
            .Field("isEnable", &ContactEventRaiser::isEnable)
            .Field("startDuration", &ContactEventRaiser::startDuration)
            .Field("onHappened", &ContactEventRaiser::onHappened)
            .Field("tag", &ContactEventRaiser::tag)
            .Operation("EnableEvent", &ContactEventRaiser::EnableEvent)
            .Operation("DisableEvent", &ContactEventRaiser::DisableEvent);
        r.Component<Enter>(std::string(Enter::kQualifiedName)).template Base<Base>();
        r.Component<Stay>(std::string(Stay::kQualifiedName)).template Base<Base>();
        r.Component<Exit>(std::string(Exit::kQualifiedName)).template Base<Base>();
    }

protected:
    /// Enabled and tag match, then a log line and a delayed invocation that cannot be cancelled.
    void RaiseIfTagMatches(typename Contact::Notified other) {
        // Taken before the tests: the delayed step hands on what the contact was.
        typename Contact::Kept kept = Contact::Keep(other);
        if (!isEnable) return;
        // An empty tag matches nothing, also an entity whose tag was set empty.
        if (tag.empty() || !Contact::OtherEntity(other).CompareTag(tag)) return;
        Engine::Log::Info(std::string(Contact::kLogPrefix) + std::string(QualifiedName()), &GetEntity());
        // Neither stored nor bound to this raiser: the invocation outlives it.
        Engine::Rx::Timer(startDuration)
            .Subscribe([list = keptOnHappened_.Share(), kept = std::move(kept)](const Engine::Rx::Unit&) {
                list.Get().Invoke(Contact::Pass(kept));
            });
    }

    /// Invoked for every matching contact.
    Event onHappened;
    /// The tag the other party must carry, compared whole and case-sensitively.
    std::string tag{Engine::Entity::kUntagged};

private:
    /// Green while enabled, red otherwise (editor tooling).
    Engine::Color GetColor() const { return isEnable ? Engine::Color{0, 1, 0, 1} : Engine::Color{1, 0, 0, 1}; }

    bool isEnable = true;
    float startDuration = 0;
    detail::KeptList<Event> keptOnHappened_{onHappened};
};

}  // namespace TarnFramework::EventRaisers
